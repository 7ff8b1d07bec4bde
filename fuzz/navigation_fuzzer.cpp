// The rules that keep the web view on the internal site: only the site itself and blob, data and about
// addresses are shown; only web and mail addresses go to the default program; a file address becomes an
// absolute local path, and a new window is never opened.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "core/navigation.h"
#include "core/site.h"
#include "fuzz_check.h"

namespace {

using tarvel::NavigationVerdict;
using tarvel::fuzz::require;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(tarvel::fuzz::as_text(data, size));
  const std::string lowered = lower(url);
  const bool web_or_mail =
      lowered.starts_with("http:") || lowered.starts_with("https:") || lowered.starts_with("mailto:");
  const bool on_site = url.starts_with(tarvel::kSiteBase);

  const NavigationVerdict verdict = tarvel::decide_navigation(url);
  if (verdict.allow) {
    require(on_site || lowered.starts_with("blob:") || lowered.starts_with("data:") || lowered.starts_with("about:"),
            "only the site and blob, data and about addresses are shown");
    require(verdict.action == NavigationVerdict::Action::None, "a shown address is not also handed on");
  }
  if (verdict.action == NavigationVerdict::Action::OpenExternal) {
    require(web_or_mail && !on_site && verdict.target == url, "only web and mail addresses leave, as written");
  }
  if (verdict.action == NavigationVerdict::Action::OpenLocalFile) {
    require(lowered.starts_with("file:"), "only a file address opens a local file");
    require(verdict.target.size() > 1 && verdict.target.front() == '/', "a local file is an absolute path");
    require(verdict.target.find('\0') == std::string::npos, "a local path holds no NUL");
  }

  const NavigationVerdict window = tarvel::decide_new_window(url);
  require(!window.allow, "a new window is never opened");
  require(window.action != NavigationVerdict::Action::OpenLocalFile, "a new window never opens a file");
  require((window.action == NavigationVerdict::Action::OpenExternal) == (web_or_mail && !on_site),
          "a new window for a web or mail address goes to the default program");

  if (const auto path = tarvel::file_url_to_path(url)) {
    require(path->size() > 1 && path->front() == '/', "a file address gives an absolute path");
  }
  return 0;
}
