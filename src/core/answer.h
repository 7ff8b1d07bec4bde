#pragma once
// Answers of the internal site: static files from the page table, and the 404 and JSON answers that the
// bridge and the incoming files share.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/page_table.h"

namespace tarvel {

struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string_view header(std::string_view name) const;
};

// Every answer that is not a static file: always "Cache-Control: no-store".
Answer make_answer(int status, std::string_view content_type, std::string body);
Answer not_found_answer();
Answer json_answer(std::string json_text);

// Where a request goes, from the path and query of its address.
struct Route {
  enum class Kind { Static, Bridge, Incoming };
  Kind kind = Kind::Static;
  std::string path;       // percent-decoded, never fails
  std::string raw_path;   // the path as written
  std::string raw_query;  // text after the first '?', as written
};

Route route_request(std::string_view path_and_query);

// A static answer: the page table entry the path names, with the type chosen from its extension.
Answer answer_static(const PageTable& table, std::string_view decoded_path);

}  // namespace tarvel
