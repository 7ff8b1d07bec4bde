/*
 * Turns a request address into a Route and builds the site's answers. route_request splits the
 * path from the query and picks the kind from the decoded path's prefix. answer_static looks the
 * path up in the page table, falling back through several candidates, and chooses the content
 * type. Answers built by make_answer carry Cache-Control: no-store, but a static answer carries
 * only a Content-Type header.
 */
#include "core/answer.h"

#include "core/content_types.h"
#include "core/percent.h"

namespace tarvel {
namespace {

constexpr std::string_view kBridgePrefix = "/__zq/";
constexpr std::string_view kIncomingPrefix = "/incoming/";

// Candidates are tried in order. For example, "/docs/" becomes "docs", then "/docs", "/docs.html",
// "/docs/index.html" and finally "/index.html". The result is null only when "/index.html" is
// missing too.
const PageEntry* lookup(const PageTable& table, std::string_view path) {
  std::string key(path);
  if (!key.empty() && key.back() == '/') key.pop_back();
  // A path that is still escaped after routing (a literal "%20" in a name) is tried decoded once more.
  key = percent_decode(key);
  if (!key.empty() && key.front() == '/') key.erase(0, 1);
  if (key.empty()) key = "index.html";
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("index.html")}) {
    if (const PageEntry* entry = table.find("/" + candidate)) return entry;
  }
  return nullptr;
}

}  // namespace

// Returns the first header whose name matches exactly, with case counting, or an empty view when
// none does.
std::string_view Answer::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

Answer make_answer(int status, std::string_view content_type, std::string body) {
  Answer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", std::string(content_type)}, {"Cache-Control", "no-store"}};
  answer.body = std::move(body);
  return answer;
}

Answer not_found_answer() { return make_answer(404, "text/plain", {}); }

Answer json_answer(std::string json_text) { return make_answer(200, "application/json", std::move(json_text)); }

// For example, "/a%20b?x" gives raw_path "/a%20b", path "/a b" and raw_query "x". The query is
// left undecoded here.
Route route_request(std::string_view path_and_query) {
  Route route;
  const size_t question = path_and_query.find('?');
  if (question != std::string_view::npos) route.raw_query = std::string(path_and_query.substr(question + 1));
  route.raw_path = std::string(path_and_query.substr(0, question));
  route.path = percent_decode(route.raw_path);
  if (route.path.starts_with(kBridgePrefix)) {
    route.kind = Route::Kind::Bridge;
  } else if (route.path.starts_with(kIncomingPrefix)) {
    route.kind = Route::Kind::Incoming;
  }
  return route;
}

Answer answer_static(const PageTable& table, std::string_view decoded_path) {
  const std::string path = decoded_path.empty() || decoded_path == "/" ? "/index.html" : std::string(decoded_path);
  const std::string extension = lower_extension(path);
  const PageEntry* entry = lookup(table, path);
  if (entry == nullptr) return not_found_answer();
  const bool is_page = entry->type.starts_with("text/html");
  // A missing script, style sheet or font must fail on its own, never come back as the home page.
  if (is_page && !extension.empty() && extension != "html" && extension != "htm") return not_found_answer();
  std::optional<std::string> bytes = decompress_entry(*entry);
  if (!bytes) return not_found_answer();

  std::string_view type = entry->type;
  // A type listed for the extension wins over the entry's stored type. The status stays at its
  // default of 200.
  if (const auto listed = content_type_for_extension(extension)) type = *listed;
  Answer answer;
  answer.headers = {{"Content-Type", std::string(type)}};
  answer.body = std::move(*bytes);
  return answer;
}

}  // namespace tarvel
