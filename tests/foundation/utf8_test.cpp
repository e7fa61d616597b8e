// The one UTF-8 decoder and the lossy replacement built on it.
#include <string>

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace somarel {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Each maximal ill-formed piece becomes one U+FFFD (Unicode's practice): a
// byte that cannot continue what came before starts a piece of its own.
TEST(Utf8, LossyReplacesEachMaximalSubpartOnce) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"well-formed", "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80z", "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80z"},
      {"empty", "", ""},
      {"overlong three bytes", "\xE0\x80\x80", kFffd + kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"four bytes cut by a letter", "\xF0\x90\x80" "A", kFffd + "A"},
      {"overlong two bytes", "\xC0\xAF", kFffd + kFffd},
      {"lone continuations", "a\x80\xBF" "b", "a" + kFffd + kFffd + "b"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"never a lead byte", "\xFF\xFE", kFffd + kFffd},
      {"two bytes cut by a lead", "\xC3\xC3\xA7", kFffd + "\xC3\xA7"},
      {"cut short at the end", "ok\xE2\x82", "ok" + kFffd},
      {"cut short by a blank", "\xE2\x82 x", kFffd + " x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.name;
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes))) << c.name;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << c.name;
  }
}

// The steps the other rules are written over: the piece's length and
// whether the text ended inside it.
TEST(Utf8, StepsNameTheirFormAndLength) {
  using Form = Utf8Step::Form;
  const struct {
    std::string bytes;
    Form form;
    size_t length;
    char32_t cp;
  } cases[] = {
      {"A", Form::well_formed, 1, U'A'},
      {"\xC3\xA7", Form::well_formed, 2, U'\u00E7'},
      {"\xE2\x82\xAC", Form::well_formed, 3, U'\u20AC'},
      {"\xF4\x8F\xBF\xBF", Form::well_formed, 4, U'\U0010FFFF'},
      {"\x80", Form::ill_formed, 1, 0},
      {"\xE0\x9F\xBF", Form::ill_formed, 1, 0},
      {"\xE0\xA0" "A", Form::ill_formed, 2, 0},
      {"\xF0\x90\x80" "A", Form::ill_formed, 3, 0},
      {"\xF0\x90\x80", Form::cut_short, 3, 0},
      {"\xC3", Form::cut_short, 1, 0},
  };
  for (const auto& c : cases) {
    const Utf8Step step = decode_utf8_at(c.bytes, 0);
    EXPECT_EQ(step.form, c.form) << c.bytes;
    EXPECT_EQ(step.length, c.length) << c.bytes;
    if (c.form == Form::well_formed) {
      EXPECT_EQ(step.cp, c.cp) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace somarel
