// Where the view may go, and which addresses the desktop may open.
#include <gtest/gtest.h>

#include <string>

#include "shell/navigation.h"

using namespace somarel::shell;

// The second argument is false throughout the table. The check after the loop shows that with true
// even about:blank is refused.
TEST(Navigation, OnlyTheEmbeddedPageStays) {
  struct Case {
    const char* uri;
    Destination where;
  };
  // Scheme and host compare without case, and query and fragment are ignored. Only index.html on
  // the exact host localhost, with no port or user part, stays in the view. http, https, mailto
  // and tel go to the desktop; every other scheme is refused, and so is the empty address.
  const Case cases[] = {
      {"somarel://localhost/index.html", Destination::EmbeddedPage},
      {"somarel://localhost/index.html#topo", Destination::EmbeddedPage},
      {"SOMAREL://LOCALHOST/index.html?x=1", Destination::EmbeddedPage},
      {"somarel://localhost/logo.png", Destination::Refused},
      {"somarel://localhost/", Destination::Refused},
      {"somarel://evil/index.html", Destination::Refused},
      {"somarel://localhost:8080/index.html", Destination::Refused},
      {"somarel://user@localhost/index.html", Destination::Refused},
      {"about:srcdoc", Destination::BlankFrame},
      {"about:blank", Destination::BlankFrame},
      {"https://example.org/", Destination::External},
      {"http://example.org/", Destination::External},
      {"mailto:a@b.c", Destination::External},
      {"tel:+5511999999999", Destination::External},
      {"file:///etc/passwd", Destination::Refused},
      {"javascript:alert(1)", Destination::Refused},
      {"data:text/html,hi", Destination::Refused},
      {"ftp://example.org/", Destination::Refused},
      {"", Destination::Refused},
  };
  // Each mismatch names its address.
  for (const Case& c : cases) EXPECT_EQ(classify_navigation(c.uri, false), c.where) << c.uri;
  EXPECT_EQ(classify_navigation("about:blank", true), Destination::Refused);
}

TEST(Navigation, ExternalAddresses) {
  // The scheme compares without case. https needs "//" after the colon, mailto needs something
  // after it, and the scheme must start the text. A bare file path is never external.
  EXPECT_TRUE(is_external_address("HTTPS://example.org"));
  EXPECT_FALSE(is_external_address("https:example.org"));
  EXPECT_FALSE(is_external_address("mailto:"));
  EXPECT_FALSE(is_external_address("xhttp://example.org"));
  EXPECT_FALSE(is_external_address("/usr/bin/xterm"));
}

TEST(Navigation, AddressesWithControlCharactersAreNotExternal) {
  using namespace std::string_literals;
  // The "s suffix keeps the NUL inside the string; a plain literal would end there. Each case
  // holds a control character or a line or paragraph separator. breaks_address flags it, so the
  // address is not external even though its scheme is allowed.
  const std::string cases[] = {
      "https://example.org/a\nb",  "https://example.org/a\rb",   "https://example.org/\tb",
      "https://example.org/a\0b"s, "https://example.org/a\x7f",  "https://example.org/a\u0085b",
      "https://example.org/\u009f", "mailto:a@b.c\u2028x",      "tel:+55\u2029",
      "https://example.org/\x1b[0m",
  };
  for (const std::string& c : cases) {
    EXPECT_TRUE(breaks_address(c)) << c;
    EXPECT_FALSE(is_external_address(c)) << c;
  }
  // Letters beside the control ranges stay (U+00A0, U+00E7, U+2027).
  for (const char* ok : {"https://example.org/a\u00a0b", "https://example.org/a\u00e7", "https://example.org/\u2027"}) {
    // These characters sit just beside the control ranges and must not be caught with them.
    EXPECT_FALSE(breaks_address(ok)) << ok;
    EXPECT_TRUE(is_external_address(ok)) << ok;
  }
}

TEST(Navigation, SchemeRequestPath) {
  EXPECT_EQ(scheme_request_path("somarel://localhost/logo.png"), "/logo.png");
  EXPECT_EQ(scheme_request_path("somarel://localhost/index.html?v=2"), "/index.html");
  EXPECT_EQ(scheme_request_path("somarel://other/logo.png"), "");
  EXPECT_EQ(scheme_request_path("https://localhost/logo.png"), "");
}

TEST(Navigation, PageOrigin) {
  EXPECT_TRUE(is_page_origin("somarel://localhost"));
  // An origin matches only the exact text. Unlike navigation, a trailing slash, a port, a
  // different case or a longer host all fail.
  for (const char* other : {"null", "", "somarel://localhost/", "somarel://localhost:1", "somarel://evil",
                            "SOMAREL://LOCALHOST", "http://localhost", "somarel://localhostx"}) {
    EXPECT_FALSE(is_page_origin(other)) << other;
  }
}
