/*
 * Checks the rules that decide where the window may go. Each case pairs an address with the
 * expected NavigationVerdict. The verdict holds a flag that is true only for addresses kept in the
 * window, an action for the shell to take instead, and that action's argument. decide_navigation
 * covers top-level loads and decide_new_window covers requests for new windows.
 */
#include "core/navigation.h"

#include <gtest/gtest.h>

namespace tarvel {
namespace {

using Action = NavigationVerdict::Action;

struct NavCase {
  const char* url;
  NavigationVerdict expected;
};

TEST(NavigationRules, TopLevelNavigations) {
  // Only zqo addresses whose host is exactly localhost, plus blob, data and about addresses, stay
  // in the window, and schemes compare without case. http, https and mailto go to the external
  // opener unchanged. Any other scheme is refused with no action.
  const NavCase cases[] = {
      {"zqo://localhost/index.html", {true, Action::None, ""}},
      {"zqo://localhost/sheets/editor.html?id=d1", {true, Action::None, ""}},
      {"blob:zqo://localhost/3f2a", {true, Action::None, ""}},
      {"data:text/html,<p>hi</p>", {true, Action::None, ""}},
      {"about:blank", {true, Action::None, ""}},
      {"ABOUT:blank", {true, Action::None, ""}},
      {"https://example.com/a?b=c", {false, Action::OpenExternal, "https://example.com/a?b=c"}},
      {"HTTP://example.com/", {false, Action::OpenExternal, "HTTP://example.com/"}},
      {"mailto:someone@example.com", {false, Action::OpenExternal, "mailto:someone@example.com"}},
      {"ftp://example.com/file", {false, Action::None, ""}},
      {"javascript:alert(1)", {false, Action::None, ""}},
      // Other addresses of the internal scheme are not the site.
      {"zqo://evil/index.html", {false, Action::None, ""}},
      {"zqo://localhost.evil.com/", {false, Action::None, ""}},
      // The site's host over plain http is an outside address.
      {"http://zqo.localhost/index.html", {false, Action::OpenExternal, "http://zqo.localhost/index.html"}},
      {"file:///home/ann/Budget%20Q1.xlsx", {false, Action::OpenLocalFile, "/home/ann/Budget Q1.xlsx"}},
      {"file://localhost/tmp/a.docx", {false, Action::OpenLocalFile, "/tmp/a.docx"}},
      {"FILE:///tmp/a.docx#page=2", {false, Action::OpenLocalFile, "/tmp/a.docx"}},
      {"file://otherhost/share/a.docx", {false, Action::None, ""}},
      {"file:///", {false, Action::None, ""}},
      {"file:relative.docx", {false, Action::None, ""}},
      {"file:///tmp/%00evil.docx", {false, Action::None, ""}},
      {"", {false, Action::None, ""}},
      {"not a url", {false, Action::None, ""}},
  };
  // A file: address with an empty or localhost host becomes OpenLocalFile, with the path
  // percent-decoded and any fragment dropped. Another host, the bare root, the form without "//"
  // and a decoded NUL byte are all refused.
  for (const NavCase& c : cases) EXPECT_EQ(decide_navigation(c.url), c.expected) << c.url;
}

TEST(NavigationRules, NewWindowsAreAlwaysRefused) {
  // No new window is ever allowed, not even for the site. External addresses are still handed out,
  // while about:, file: and site addresses are simply dropped.
  const NavCase cases[] = {
      {"zqo://localhost/slides/editor.html?present=1", {false, Action::None, ""}},
      {"https://example.com/", {false, Action::OpenExternal, "https://example.com/"}},
      {"mailto:a@b.c", {false, Action::OpenExternal, "mailto:a@b.c"}},
      {"about:blank", {false, Action::None, ""}},
      {"ftp://example.com/", {false, Action::None, ""}},
      {"file:///tmp/a.docx", {false, Action::None, ""}},
  };
  for (const NavCase& c : cases) EXPECT_EQ(decide_new_window(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace tarvel
