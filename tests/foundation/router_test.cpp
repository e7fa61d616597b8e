// The router's table: names it does not hold are left to the caller.
#include <gtest/gtest.h>

#include "main/router.h"

namespace somarel {
namespace {

TEST(FoundationRouter, UnknownNamesAreNotHandled) {
  for (const char* name : {"SB_ONLINE", "sb_online ", "sb_onlin", "", "plugin:dialog|message"}) {
    router::Answer answer{true, "untouched"};
    EXPECT_FALSE(router::invoke_handler({}, name, router::Payload{false, json::Value::object()}, answer));
    EXPECT_EQ(answer.text, "untouched");
  }
  EXPECT_EQ(router::not_found_text("sb_online "), "Command sb_online  not found");
}

}  // namespace
}  // namespace somarel
