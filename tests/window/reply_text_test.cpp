// Error texts as the page receives them: whole, each NUL shown.
#include <gtest/gtest.h>

#include <string>

#include "shell/reply_text.h"

using namespace somarel::shell;
using namespace std::string_literals;

TEST(ReplyText, EachNulBecomesAReplacementCharacter) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Command pendentes_sync\0x not found"s, "Command pendentes_sync\uFFFDx not found"},
      {"\0"s, "\uFFFD"},
      {"\0\0a\0"s, "\uFFFD\uFFFDa\uFFFD"},
      {"Falha ao enviar dados para porta\0x. Verifique"s, "Falha ao enviar dados para porta\uFFFDx. Verifique"},
      // Everything else stays byte for byte: other controls, letters, an
      // U+FFFD already there.
      {"a\tb\nc\x7f\u00e7\u2028\uFFFD", "a\tb\nc\x7f\u00e7\u2028\uFFFD"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string shown = error_text_for_page(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find('\0'), std::string::npos);
  }
}
