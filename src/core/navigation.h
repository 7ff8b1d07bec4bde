#pragma once
// The rules that keep the web view on the internal site. Each takes an address as text and says what the
// shell does with it; the platform layer only carries the verdict out.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel {

struct NavigationVerdict {
  enum class Action {
    None,           // nothing beyond allowing or refusing
    OpenExternal,   // hand `target` to the system's default handler
    OpenLocalFile,  // hand the local path `target` to the incoming-file flow
  };
  bool allow = false;
  Action action = Action::None;
  std::string target;

  bool operator==(const NavigationVerdict&) const = default;
};

// Top-level navigation of the web view.
NavigationVerdict decide_navigation(std::string_view url);

// A request for a new window is always refused; outside web and mail addresses go to the default handler.
NavigationVerdict decide_new_window(std::string_view url);

// True for http:, https: and mailto: addresses (any case), which the default browser or mail program opens.
bool opens_externally(std::string_view url);

// The local path of a file: address, or nothing when it does not name one.
std::optional<std::string> file_url_to_path(std::string_view url);

}  // namespace tarvel
