// The settings commands, each on the run's AppState (get_loja_fixa needs
// none: the router answers it null).
#pragma once

#include <string>

#include "common/result.h"
#include "plugins/app/app_config.h"
#include "plugins/app/app_state.h"

namespace somarel::app {

Result<std::string> get_loja(AppState& state);
Status set_loja(AppState& state, const std::string& loja);
Result<AppConfig> get_config(AppState& state);
Status set_config(AppState& state, const AppConfig& config);

}  // namespace somarel::app
