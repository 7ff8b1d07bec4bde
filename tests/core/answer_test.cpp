/*
 * Checks the shared answering code against a fixture page table. It covers static lookups through
 * a parameterized table of addresses and answers to malformed escapes. It also covers how targets
 * split into static, bridge and incoming routes, and the no-store headers of endpoint answers.
 */
#include "core/answer.h"

#include <gtest/gtest.h>

#include "page_table_fixture.h"

namespace tarvel {
namespace {

using testing::fixture_page_table;

// Each target must first route as static, so a routing change fails here with the target named.
Answer get(std::string_view target) {
  const Route route = route_request(target);
  EXPECT_EQ(route.kind, Route::Kind::Static) << target;
  return answer_static(fixture_page_table(), route.path);
}

struct StaticCase {
  const char* target;
  int status;
  const char* type;  // expected Content-Type; ignored for 404
  const char* body_contains;
};

// Lets gtest print a parameter as its target in failure output.
void PrintTo(const StaticCase& c, std::ostream* os) { *os << '"' << c.target << '"'; }

class StaticAnswers : public ::testing::TestWithParam<StaticCase> {};

TEST_P(StaticAnswers, AnswerFromThePageTable) {
  const StaticCase& c = GetParam();
  const Answer answer = get(c.target);
  EXPECT_EQ(answer.status, c.status);
  if (c.status == 200) {
    EXPECT_EQ(answer.header("Content-Type"), c.type);
    // An empty body_contains always matches because find("") returns 0, so those cases check only
    // status and type.
    EXPECT_NE(answer.body.find(c.body_contains), std::string::npos) << answer.body;
    // Pages of the table carry only their type: no caching or security headers.
    EXPECT_EQ(answer.headers.size(), 1u);
  } else {
    EXPECT_EQ(answer.header("Content-Type"), "text/plain");
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    EXPECT_TRUE(answer.body.empty());
  }
}

// The cases treat the empty target as the root and cover the folder and index forms of a page,
// percent escapes and ignored queries. They also check that only misses without an extension fall
// back to the home page.
INSTANTIATE_TEST_SUITE_P(
    Table, StaticAnswers,
    ::testing::Values(StaticCase{"/", 200, "text/html; charset=utf-8", "home"},
                      StaticCase{"", 200, "text/html; charset=utf-8", "home"},
                      StaticCase{"/index.html", 200, "text/html; charset=utf-8", "home"},
                      StaticCase{"/doc/", 200, "text/html; charset=utf-8", "documents"},
                      StaticCase{"/doc", 200, "text/html; charset=utf-8", "documents"},
                      StaticCase{"/doc/index", 200, "text/html; charset=utf-8", "documents"},
                      // A missing script must never come back as the home page...
                      StaticCase{"/sheets/js/missing.js", 404, "", ""},
                      StaticCase{"/sheets/fonts/missing.woff", 404, "", ""},
                      // ...but a missing address without an extension is the home page.
                      StaticCase{"/nowhere", 200, "text/html; charset=utf-8", "home"},
                      StaticCase{"/nowhere/deeper/", 200, "text/html; charset=utf-8", "home"},
                      StaticCase{"/samples/Sample%20page.zqu", 200, "application/octet-stream", "zqu"},
                      StaticCase{"/samples/Sample page.zqu", 200, "application/octet-stream", "zqu"},
                      StaticCase{"/pdf/vendor/cmaps/78-H.bcmap", 200, "application/octet-stream", ""},
                      StaticCase{"/sheets/fonts/Carlito-Regular.woff", 200, "font/woff", "wOFF"},
                      StaticCase{"/sheets/js/grid.js", 200, "text/javascript; charset=utf-8", "use strict"},
                      StaticCase{"/SHEETS/JS/GRID.JS", 404, "", ""},  // keys keep their case
                      StaticCase{"/universal/index.html?new=1", 200, "text/html; charset=utf-8", "universal"},
                      StaticCase{"/universal/?new=1&x=%zz", 200, "text/html; charset=utf-8", "universal"},
                      StaticCase{"/pdf/vendor/LICENSE", 200, "application/octet-stream", "notice"},
                      StaticCase{"/Caf%C3%A9.txt", 200, "text/plain; charset=utf-8", "cafe"},
                      StaticCase{"/empty.css", 200, "text/css; charset=utf-8", ""}));

// A zero-length page must come back as 200 with an empty body, not as a miss.
TEST(StaticAnswers, EmptyFileIsServedEmpty) {
  const Answer answer = get("/empty.css");
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body.empty());
}

TEST(StaticAnswers, BrokenAddressesStillAnswer) {
  // Broken escapes and bytes that are not UTF-8 must never make a request fail.
  for (const char* target : {"/%", "/%4", "/%zz.js", "/%FF%FE", "/\xFF\xFE", "/doc/%E2%82", "/%00", "/a%2Fb"}) {
    // In the loop each target only has to answer 200 or 404; the two checks after it fix which one
    // applies.
    const Answer answer = get(target);
    EXPECT_TRUE(answer.status == 200 || answer.status == 404) << target;
  }
  EXPECT_EQ(get("/%zz").status, 200);     // no extension: the home page
  EXPECT_EQ(get("/%zz.js").status, 404);  // a script that is not there
}

TEST(Routing, BridgeAndIncomingPathsLeaveStaticAnswering) {
  struct Case {
    const char* target;
    Route::Kind kind;
    const char* path;
    const char* query;
  };
  // Paths are percent-decoded before the prefixes are matched, so "%5F%5Fzq" still reaches the
  // bridge. Queries stay raw and split at the first '?', so "abc?def" stays whole in the query. A
  // bare "/__zq" or "/incoming" remains static.
  const Case cases[] = {
      {"/__zq/save?id=a&name=x%20y.docx", Route::Kind::Bridge, "/__zq/save", "id=a&name=x%20y.docx"},
      {"/__zq/part?id=1&d=abc?def", Route::Kind::Bridge, "/__zq/part", "id=1&d=abc?def"},
      {"/%5F%5Fzq/cmd?c=open", Route::Kind::Bridge, "/__zq/cmd", "c=open"},
      {"/incoming/1/My%20file.docx", Route::Kind::Incoming, "/incoming/1/My file.docx", ""},
      {"/incoming/2/%C3%A9t%C3%A9.pdf", Route::Kind::Incoming, "/incoming/2/\xC3\xA9t\xC3\xA9.pdf", ""},
      {"/__zq", Route::Kind::Static, "/__zq", ""},
      {"/incoming", Route::Kind::Static, "/incoming", ""},
      {"/doc/index.html?new=1", Route::Kind::Static, "/doc/index.html", "new=1"},
  };
  for (const Case& c : cases) {
    const Route route = route_request(c.target);
    EXPECT_EQ(route.kind, c.kind) << c.target;
    EXPECT_EQ(route.path, c.path) << c.target;
    EXPECT_EQ(route.raw_query, c.query) << c.target;
  }
}

TEST(AnswerBuilder, EndpointsAreNeverCached) {
  // Endpoint answers carry Cache-Control: no-store whether or not something was found, so no reply
  // is reused from a cache.
  const Answer json = json_answer(R"({"ok":true})");
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(json.header("Content-Type"), "application/json");
  EXPECT_EQ(json.header("Cache-Control"), "no-store");
  EXPECT_EQ(json.body, R"({"ok":true})");
  const Answer missing = not_found_answer();
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.header("Cache-Control"), "no-store");
}

}  // namespace
}  // namespace tarvel
