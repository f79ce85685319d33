/*
 * Checks two rules that keep the page where it belongs: where a navigation may lead, and which
 * drags may be dropped on the page. Both tests walk a table and compare each row with one call,
 * judge_navigation or drop_may_navigate. The rows share no state, so their order is free, and a
 * failure prints the address or the targets of its row.
 */
#include "page_boundaries.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace spinrok {
namespace {

TEST(PageBoundaries, NavigationStaysOnTheProgramsPagesAndClickedWebLinksGoOutside) {
  using enum NavigationVerdict;
  struct Case {
    const char* uri;
    NavigationVerdict typed;    // a script or the web view itself asks
    NavigationVerdict clicked;  // the user clicked a link to it
  };
  const Case cases[] = {
      {"spinrok://app/index.html", follow, follow},
      {"spinrok://app/index.html?print=8c5e", follow, follow},  // a print window
      {"spinrok://app/", follow, follow},
      {"spinrok://app", refuse, refuse},
      {"spinrok://application/index.html", refuse, refuse},
      {"spinrok://app.example/index.html", refuse, refuse},
      {"spinrok://other/index.html", refuse, refuse},
      {"http://127.0.0.1:9787/", refuse, open_outside},
      {"https://example.org/rules?a=1", refuse, open_outside},
      {"http://ipc.localhost/", refuse, open_outside},
      {"file:///home/organiser/report.html", refuse, refuse},
      {"data:text/html,<script>1</script>", refuse, refuse},
      {"blob:spinrok://app/0f3a", refuse, refuse},
      {"about:blank", refuse, refuse},
      {"javascript:alert(1)", refuse, refuse},
      {"mailto:someone@example.org", refuse, refuse},
      {"ftp://example.org/", refuse, refuse},
      {"", refuse, refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_navigation(c.uri, false), c.typed) << c.uri;
    EXPECT_EQ(judge_navigation(c.uri, true), c.clicked) << c.uri;
  }
}

TEST(PageBoundaries, DragsThatCarryFilesOrAddressesAreRefusedAndTextIsNot) {
  struct Case {
    std::vector<std::string> targets;
    bool refused;
  };
  // One file or address target is enough to refuse a drag, whatever comes with it: "text/plain"
  // passes beside "text/html" but not beside "_NETSCAPE_URL".
  const Case cases[] = {
      {{"text/uri-list"}, true},  // files from a file manager
      {{"x-special/gnome-icon-list", "text/uri-list", "UTF8_STRING"}, true},
      {{"_NETSCAPE_URL", "text/plain"}, true},  // a link from a browser
      {{"text/x-moz-url", "text/html", "text/plain"}, true},
      {{"application/x-moz-file"}, true},
      {{"text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING"}, false},  // text from an editor
      {{"text/html", "text/plain"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string names;
    for (const auto& t : c.targets) names += t + " ";
    EXPECT_EQ(drop_may_navigate(c.targets), c.refused) << names;
  }
}

}  // namespace
}  // namespace spinrok
