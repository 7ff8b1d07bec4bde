#include "core/incoming.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/content_types.h"
#include "core/json_text.h"
#include "core/percent.h"
#include "core/site.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;

std::string served_name(const std::string& path) {
  const std::string name = to_valid_utf8(fs::path(path).filename().string());
  return name.empty() ? "file" : name;
}

// Offered addresses never escape a path separator (file names hold none), so a request that does is not one
// the pages were given. A backslash separates only where the file system says so; elsewhere it is an
// ordinary character of a name, escaped in the address like any other.
bool escapes_a_separator(std::string_view raw_path) {
  constexpr bool backslash_separates = fs::path::preferred_separator == '\\';
  for (size_t i = 0; i + 2 < raw_path.size(); ++i) {
    if (raw_path[i] != '%') continue;
    const char hi = raw_path[i + 1];
    const char lo = static_cast<char>(std::toupper(static_cast<unsigned char>(raw_path[i + 2])));
    if ((hi == '2' && lo == 'F') || (backslash_separates && hi == '5' && lo == 'C')) return true;
  }
  return false;
}

}  // namespace

std::optional<IncomingOffer> offer_incoming_files(ServedFiles& served, const std::vector<std::string>& paths) {
  IncomingOffer offer;
  std::string list = "[";
  for (const std::string& path : paths) {
    const auto kind = file_kind_for_extension(lower_extension(path));
    if (!kind) continue;
    const std::string name = served_name(path);
    const ServedFiles::Offer entry = served.offer(name, path);
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (offer.target_page.empty()) offer.target_page = std::string(kind->editor) + "/index.html";
    if (list.size() > 1) list += ",";
    list += "{\"name\":" + json_quote(name) + ",\"size\":" + std::to_string(error ? 0 : size) +
            ",\"mime\":" + json_quote(kind->mime) +
            ",\"url\":" + json_quote("/incoming/" + std::to_string(entry.number) + "/" + percent_encode_strict(name)) +
            "}";
    offer.addresses.push_back(entry.path);
  }
  if (offer.addresses.empty()) return std::nullopt;
  list += "]";
  // The files join those still waiting: a list page may be taking an earlier offer's files right now, and
  // replacing the list under it would lose the files it has not reached yet.
  offer.script =
      "(function(){ try { window.__zqKeepSafe && window.__zqKeepSafe(); } catch (e) {} "
      "var waiting = []; try { waiting = JSON.parse(sessionStorage.getItem('zq-office-incoming')) || []; } "
      "catch (e) {} if (!Array.isArray(waiting)) waiting = [waiting]; "
      "sessionStorage.setItem('zq-office-incoming', JSON.stringify(waiting.concat(JSON.parse(" +
      json_quote(list) + ")))); })()";
  offer.open_list_script =
      "(function(){ var handoff = window.ZQ && window.ZQ.handoff; "
      "if (handoff && handoff.busy && handoff.busy()) return; location.href = " +
      json_quote(std::string(kSiteBase) + offer.target_page) + "; })()";
  return offer;
}

Answer answer_incoming(const Route& route, ServedFiles& served) {
  if (escapes_a_separator(route.raw_path)) return not_found_answer();
  const std::optional<std::string> local = served.local_path_of(route.path);
  if (!local) return not_found_answer();
  std::ifstream in(*local, std::ios::binary);
  if (!in) return not_found_answer();
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return not_found_answer();
  const auto kind = file_kind_for_extension(lower_extension(*local));
  return make_answer(200, kind ? kind->mime : kFallbackType, std::move(bytes).str());
}

}  // namespace tarvel
