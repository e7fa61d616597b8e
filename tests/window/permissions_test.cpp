// The resolved page permissions and the check made before every plug-in call.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shell/permissions.h"

using namespace somarel::shell;

// Every key has the form plugin:group|command.
TEST(Permissions, TableHolds122KeysInTwelveGroups) {
  const Permissions p = default_permissions();
  ASSERT_EQ(p.granted.size(), 122u);
  std::map<std::string, int> per_group;
  for (const auto& [key, grants] : p.granted) {
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    // For "plugin:fs|read_file" the bar is at index 9, so this is substr(7, 2), which gives "fs".
    per_group[key.substr(7, key.find('|') - 7)]++;
    ASSERT_FALSE(grants.empty()) << key;
    for (const Grant& g : grants) {
      // Every grant is for local content in the window labelled main only.
      EXPECT_EQ(g.content, ContentKind::Local) << key;
      EXPECT_EQ(g.window_patterns, std::vector<std::string>{"main"}) << key;
    }
  }
  // Twelve groups that sum to 122, matching the key count above.
  const std::map<std::string, int> expected = {
      {"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8}, {"resources", 1},
      {"tray", 12}, {"webview", 4}, {"window", 28}, {"dialog", 3}, {"shell", 1}, {"fs", 26}};
  EXPECT_EQ(per_group, expected);
  EXPECT_TRUE(p.refused.empty());
  EXPECT_EQ(p.capabilities, std::vector<std::string>{"default"});
}

TEST(Permissions, FsScopeHas32EntriesOfTenPatterns) {
  const FsScopeRules scope = default_permissions().fs_scope;
  // 32 entries but only 10 distinct strings, so patterns repeat. The indexed checks pin down the
  // order.
  ASSERT_EQ(scope.allow.size(), 32u);
  EXPECT_TRUE(scope.deny.empty());
  EXPECT_EQ(scope.allow[0], "$APPCONFIG");
  EXPECT_EQ(scope.allow[9], "$APPLOG/*");
  EXPECT_EQ(scope.allow[20], "$APPDATA");
  EXPECT_EQ(scope.allow[31], "$APPLOCALDATA/*");
  EXPECT_EQ(std::set<std::string>(scope.allow.begin(), scope.allow.end()).size(), 10u);
}

TEST(Permissions, CheckRefusesWhatIsNotGrantedToTheMainWindowsPage) {
  const Permissions p = default_permissions();
  struct Case {
    const char* key;
    Caller caller;
    bool allowed;
  };
  // A call passes only when its exact key, case included, is granted and the caller is the main
  // window showing local content. Grants are per key, so dialog message passes while confirm and
  // ask in the same group are refused.
  const Case cases[] = {
      {"plugin:dialog|message", {"main", ContentKind::Local}, true},
      {"plugin:fs|read_file", {"main", ContentKind::Local}, true},
      {"plugin:dialog|confirm", {"main", ContentKind::Local}, false},
      {"plugin:dialog|ask", {"main", ContentKind::Local}, false},
      {"plugin:shell|execute", {"main", ContentKind::Local}, false},
      {"plugin:dialog|Message", {"main", ContentKind::Local}, false},
      {"plugin:dialog|message", {"other", ContentKind::Local}, false},
      {"plugin:dialog|message", {"main", ContentKind::Remote}, false},
      {"get_loja", {"main", ContentKind::Local}, false},  // own commands never come here
  };
  for (const Case& c : cases) {
    auto r = check_plugin_call(p, c.key, c.caller);
    EXPECT_EQ(r.ok(), c.allowed) << c.key << " from " << c.caller.window_label;
    if (!r.ok()) {
      // Every refusal names the key it refused.
      EXPECT_NE(r.error().find(c.key), std::string::npos) << r.error();
    }
  }
}

TEST(Permissions, LabelPatterns) {
  // The whole label must match. A '*' matches any run of characters, so "ma*n" accepts "maiiin"
  // but not "mainx".
  EXPECT_TRUE(label_matches("main", "main"));
  EXPECT_FALSE(label_matches("main", "main2"));
  EXPECT_FALSE(label_matches("main", "mai"));
  EXPECT_TRUE(label_matches("*", "anything"));
  EXPECT_TRUE(label_matches("ma*n", "maiiin"));
  EXPECT_FALSE(label_matches("ma*n", "mainx"));
}
