// A request from the web view or the development server: the request line, the route it takes and the
// static answer. A static answer only ever carries a file of the page table, a file is answered as a page
// only when it is one, and every other answer is a plain 404.

#include <cstdint>
#include <set>
#include <string>

#include "core/answer.h"
#include "core/page_table.h"
#include "fuzz_check.h"
#include "page_table_fixture.h"
#include "serve/http_server.h"

namespace {

using tarvel::fuzz::require;

// all holds every decompressed body of the fixture table, and pages holds only those whose entry
// type starts with text/html.
struct KnownBodies {
  std::set<std::string> all;
  std::set<std::string> pages;
};

// The bodies are built once per process, since the fixture table does not change between runs.
// value() throws, ending the run, if a fixture entry does not decompress.
const KnownBodies& known_bodies() {
  static const KnownBodies known = [] {
    KnownBodies bodies;
    for (const tarvel::PageEntry& entry : tarvel::testing::fixture_page_table().entries()) {
      const std::string body = tarvel::decompress_entry(entry).value();
      bodies.all.insert(body);
      if (entry.type.starts_with("text/html")) bodies.pages.insert(body);
    }
    return bodies;
  }();
  return known;
}

// The whole input is read as a request head. An empty target means none was found, and nothing is
// checked.
void check_request_line(const std::string& head) {
  const std::string target = tarvel::serve::request_target(head);
  if (target.empty()) return;
  require(target.front() == '/', "a request target starts with a slash");
  require(target.find(' ') == std::string::npos, "a request target holds no space");
  require(target.find("\r\n") == std::string::npos, "a request target stays on its line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(tarvel::fuzz::as_text(data, size));
  // The same input is read both as an HTTP head and as an address.
  check_request_line(input);

  const tarvel::Route route = tarvel::route_request(input);
  require(route.raw_path.find('?') == std::string::npos, "the path ends at the first question mark");
  const size_t question = input.find('?');
  // For example, "/a?b?c" gives raw_path "/a" and raw_query "b?c", and rejoining them with '?'
  // gives back the input.
  require(question == std::string::npos ? route.raw_query.empty() && route.raw_path == input
                                        : route.raw_path + "?" + route.raw_query == input,
          "path and query are the address cut at its first question mark");
  // The prefixes are tested on the decoded path, so "/%5F_zq/x" also goes to the bridge.
  require(route.path.starts_with("/__zq/") == (route.kind == tarvel::Route::Kind::Bridge),
          "exactly the bridge paths go to the bridge");
  require(route.path.starts_with("/incoming/") == (route.kind == tarvel::Route::Kind::Incoming),
          "exactly the incoming paths go to the incoming files");
  if (route.kind != tarvel::Route::Kind::Static) return 0;

  const tarvel::Answer answer = tarvel::answer_static(tarvel::testing::fixture_page_table(), route.path);
  if (answer.status == 404) {
    require(answer.body.empty() && answer.header("Cache-Control") == "no-store", "a 404 is the plain 404");
    return 0;
  }
  require(answer.status == 200, "a static answer is 200 or 404");
  // A body is matched by its content because the answer does not say which entry it came from.
  require(known_bodies().all.count(answer.body) == 1, "a static answer carries a file of the page table");
  // The type may come from the extension list rather than from the entry, so an HTML type must
  // still belong to a page body.
  if (answer.header("Content-Type").starts_with("text/html")) {
    require(known_bodies().pages.count(answer.body) == 1, "only a page is answered as a page");
  }
  return 0;
}
