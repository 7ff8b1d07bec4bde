/*
 * Checks two parts of the local HTTP server: reading the target out of a request head, and writing
 * an answer as response text.
 */
#include "serve/http_server.h"

#include <gtest/gtest.h>

namespace tarvel::serve {
namespace {

TEST(HttpServer, ReadsTheTargetOfTheRequestLine) {
  // Only an origin-form target that starts with "/" is accepted. An absolute URL, a line without a
  // target and an empty head all give an empty target.
  const std::pair<const char*, const char*> cases[] = {
      {"GET /doc/index.html?new=1 HTTP/1.1\r\nHost: x\r\n\r\n", "/doc/index.html?new=1"},
      {"GET / HTTP/1.1\r\n\r\n", "/"},
      {"POST /__zq/part?id=1 HTTP/1.1\r\n\r\n", "/__zq/part?id=1"},
      {"GET http://evil.example/ HTTP/1.1\r\n\r\n", ""},  // only origin-form targets
      {"GARBAGE\r\n\r\n", ""},
      {"", ""},
  };
  for (const auto& [head, target] : cases) EXPECT_EQ(request_target(head), target) << head;
}

TEST(HttpServer, WritesHeadersLengthAndBody) {
  const std::string response = format_response(json_answer(R"({"ok":true})"));
  // Content-Length 11 is the byte length of {"ok":true}, and the response asks for the connection
  // to be closed.
  EXPECT_EQ(response,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
            "Content-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}");
  EXPECT_TRUE(format_response(not_found_answer()).starts_with("HTTP/1.1 404 Not Found\r\n"));
}

}  // namespace
}  // namespace tarvel::serve
