/*
 * Decides, from an address as text, whether the web view may go there and what else the shell
 * should do. scheme_of and file_url_to_path parse the address; decide_navigation allows the
 * internal site and blob:, data: and about: addresses, turns local file addresses into paths to
 * open, and sends everything else through decide_new_window, which refuses it and hands web and
 * mail addresses out.
 */
#include "core/navigation.h"

#include <algorithm>
#include <cctype>

#include "core/percent.h"
#include "core/site.h"

namespace tarvel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

// The scheme of an absolute address, lower-cased; empty when the text has none.
std::string scheme_of(std::string_view url) {
  const size_t colon = url.find(':');
  // A colon at position 0 means there is no scheme.
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                     std::all_of(scheme.begin(), scheme.end(), [](unsigned char ch) {
                       return std::isalnum(ch) || ch == '+' || ch == '-' || ch == '.';
                     });
  // A scheme must start with a letter: "C:\x" gives "c", while "1a:b" gives nothing.
  return valid ? lower(scheme) : std::string{};
}

NavigationVerdict allowed() {
  NavigationVerdict verdict;
  verdict.allow = true;
  return verdict;
}

}  // namespace

bool opens_externally(std::string_view url) {
  const std::string lowered = lower(url);
  return lowered.starts_with("http:") || lowered.starts_with("https:") || lowered.starts_with("mailto:");
}

std::optional<std::string> file_url_to_path(std::string_view url) {
  // scheme_of lower-cases, so "FILE:" is accepted too; the scheme is then exactly "file", so the
  // first five characters are "file:".
  if (scheme_of(url) != "file") return std::nullopt;
  std::string_view rest = url.substr(5);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  // Only this computer's files: an empty host or "localhost".
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string host = lower(rest.substr(0, slash));
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string_view path = rest.substr(slash);
  // Query and fragment are cut before decoding, so an escaped '?' (%3F) stays part of the name.
  path = path.substr(0, path.find_first_of("?#"));
  std::string decoded = percent_decode(path);
  if (decoded.size() <= 1 || decoded.find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

NavigationVerdict decide_navigation(std::string_view url) {
  if (url.starts_with(kSiteBase)) return allowed();
  const std::string scheme = scheme_of(url);
  if (scheme == "blob" || scheme == "data" || scheme == "about") return allowed();
  if (scheme == "file") {
    if (auto path = file_url_to_path(url)) {
      // A local file address never loads in the view; its path goes to the incoming-file flow
      // instead.
      return {.allow = false, .action = NavigationVerdict::Action::OpenLocalFile, .target = std::move(*path)};
    }
    // A file: address of another host, or one with no path, is refused with no action.
    return {};
  }
  return decide_new_window(url);
}

NavigationVerdict decide_new_window(std::string_view url) {
  // An address under the site base is never handed out, whatever its scheme.
  if (!url.starts_with(kSiteBase) && opens_externally(url)) {
    return {.allow = false, .action = NavigationVerdict::Action::OpenExternal, .target = std::string(url)};
  }
  return {};
}

}  // namespace tarvel
