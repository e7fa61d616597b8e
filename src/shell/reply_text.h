// The text of an error answer as the web view takes it: a C string, which
// would end at the first NUL.
#pragma once

#include <string>
#include <string_view>

namespace somarel::shell {

// `text` with each NUL turned into U+FFFD, so that the page receives the
// whole text and sees where a NUL stood; every other byte is kept.
std::string error_text_for_page(std::string_view text);

}  // namespace somarel::shell
