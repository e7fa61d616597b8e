// Where the view may go, and which addresses the desktop may open.
#include <gtest/gtest.h>

#include "shell/navigation.h"

using namespace somarel::shell;

TEST(Navigation, OnlyTheEmbeddedPageStays) {
  struct Case {
    const char* uri;
    Destination where;
  };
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
  for (const Case& c : cases) EXPECT_EQ(classify_navigation(c.uri, false), c.where) << c.uri;
  EXPECT_EQ(classify_navigation("about:blank", true), Destination::Refused);
}

TEST(Navigation, ExternalAddresses) {
  EXPECT_TRUE(is_external_address("HTTPS://example.org"));
  EXPECT_FALSE(is_external_address("https:example.org"));
  EXPECT_FALSE(is_external_address("mailto:"));
  EXPECT_FALSE(is_external_address("xhttp://example.org"));
  EXPECT_FALSE(is_external_address("/usr/bin/xterm"));
}

TEST(Navigation, SchemeRequestPath) {
  EXPECT_EQ(scheme_request_path("somarel://localhost/logo.png"), "/logo.png");
  EXPECT_EQ(scheme_request_path("somarel://localhost/index.html?v=2"), "/index.html");
  EXPECT_EQ(scheme_request_path("somarel://other/logo.png"), "");
  EXPECT_EQ(scheme_request_path("https://localhost/logo.png"), "");
}
