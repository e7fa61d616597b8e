// The embedded assets: the page as assembled in the build folder and
// page/logo.png, with their types; nothing else is served.
#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>
#include <sstream>

#include "shell/app_context.h"
#include "shell/assets.h"

using namespace somarel::shell;

namespace {

// Reads the whole file as raw bytes, so the served asset is compared byte for byte.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

TEST(Assets, TheTwoFilesAreServedUnchangedWithTheirTypes) {
  struct Case {
    const char* key;
    const char* file;
    const char* type;
  };
  // The expected bytes come from the files the build assembled, named by build-time macros. The
  // test therefore follows whatever page the build produced, not a copy kept in the test.
  const Case cases[] = {{"/index.html", SOMAREL_PAGE_HTML, "text/html; charset=utf-8"},
                        {"/logo.png", SOMAREL_PAGE_DIR "/logo.png", "image/png"}};
  for (const Case& c : cases) {
    auto asset = find_asset(c.key);
    ASSERT_TRUE(asset.ok()) << asset.error();
    gsize size = 0;
    // The buffer from g_bytes_get_data carries its length separately and need not end in a NUL, so
    // the string is built from the pointer and the size.
    const char* data = static_cast<const char*>(g_bytes_get_data(asset->bytes, &size));
    EXPECT_EQ(std::string(data, size), file_bytes(c.file)) << c.key;
    EXPECT_EQ(asset->content_type, c.type);
    // Each found asset's bytes reference is released here, once per case.
    g_bytes_unref(asset->bytes);
  }
}

TEST(Assets, EveryOtherPathIsRefused) {
  // Keys match exactly on the whole text. A missing leading slash, changed case, a trailing slash,
  // dot-dot segments or an added folder prefix reach neither file.
  for (const char* path : {"/", "", "index.html", "/INDEX.HTML", "/index.html/", "/../page/index.html",
                           "/page/index.html", "/logo.png.bak", "/somarel/page/logo.png"})
    EXPECT_FALSE(find_asset(path).ok()) << path;
}

TEST(AppContext, WindowAndIdentity) {
  auto ctx = build_app_context();
  ASSERT_TRUE(ctx.ok()) << ctx.error();
  ASSERT_EQ(ctx->windows.size(), 1u);
  const WindowConfig& w = ctx->windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Somarel \xE2\x80\x94 O Vellamor");
  EXPECT_EQ(w.width, 1100);
  EXPECT_EQ(w.height, 780);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 650);
  EXPECT_TRUE(w.centred);
  EXPECT_EQ(ctx->identity.version, "1.0.0");
  // 1024 bytes checked four at a time are 256 pixels. Each pixel has the same three colour values
  // and full alpha.
  ASSERT_EQ(ctx->default_icon.rgba.size(), 1024u);
  for (size_t i = 0; i < 1024; i += 4) {
    ASSERT_EQ(ctx->default_icon.rgba[i], 200);
    ASSERT_EQ(ctx->default_icon.rgba[i + 1], 20);
    ASSERT_EQ(ctx->default_icon.rgba[i + 2], 20);
    ASSERT_EQ(ctx->default_icon.rgba[i + 3], 255);
  }
}
