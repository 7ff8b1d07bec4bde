/*
 * Checks how files opened from outside are offered to the pages and later served.
 * offer_incoming_files registers openable paths in a ServedFiles table under numbered /incoming/
 * addresses. It returns the page to show, the addresses, a script that adds the files to the
 * page's waiting list and a script that opens that list's page. answer_incoming then serves a
 * registered address, reading the file at request time. json_quote, which puts text into those
 * scripts, is checked last.
 */
#include "core/incoming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/json_text.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;

class Incoming : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, named after the test.
    dir = fs::temp_directory_path() /
          ("tarvel-incoming-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string make(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes exactly as given.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
  fs::path dir;
  ServedFiles served;
};

TEST_F(Incoming, TheWaitingListNamesEachFileOnceWithItsAddressSizeAndType) {
  // "report.doc" is not openable and is skipped without using up a number, so the docx gets
  // /incoming/2/. The first openable file, a workbook, picks the sheets page.
  const auto offer = offer_incoming_files(
      served, {make("Budget.XLSX", "12345"), make("report.doc", "x"), make("My file é.docx", "ab")});
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->target_page, "sheets/index.html");
  EXPECT_EQ(offer->addresses, (std::vector<std::string>{"/incoming/1/Budget.XLSX", "/incoming/2/My file é.docx"}));
  const std::string list =
      R"([{"name":"Budget.XLSX","size":5,"mime":"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet","url":"/incoming/1/Budget%2EXLSX"},)"
      R"({"name":"My file \u00e9.docx","size":2,"mime":"application/vnd.openxmlformats-officedocument.wordprocessingml.document","url":"/incoming/2/My%20file%20%C3%A9%2Edocx"}])";
  // The open editor keeps its work safe first; the files then join the list.
  EXPECT_EQ(offer->script.rfind("(function(){ try { window.__zqKeepSafe && window.__zqKeepSafe(); } catch (e) {} ", 0), 0u);
  EXPECT_NE(offer->script.find("waiting.concat(JSON.parse(" + json_quote(list) + "))"), std::string::npos);
  // The list page is not opened while the page's handoff reports itself busy.
  EXPECT_EQ(offer->open_list_script,
            "(function(){ var handoff = window.ZQ && window.ZQ.handoff; "
            "if (handoff && handoff.busy && handoff.busy()) return; "
            "location.href = \"zqo://localhost/sheets/index.html\"; })()");
}

TEST_F(Incoming, NothingOpenableMeansNoOffer) {
  EXPECT_FALSE(offer_incoming_files(served, {make("a.doc", "x"), make("b.exe", "x")}));
  EXPECT_FALSE(offer_incoming_files(served, {}));
}

TEST_F(Incoming, OfferedFilesAreReadWhenAskedForAndEveryOfferHasItsOwnAddress) {
  const std::string path = make("notes.txt", "first");
  // Offering the same path twice gives two separate numbers, 1 and 2.
  const auto one = offer_incoming_files(served, {path});
  const auto two = offer_incoming_files(served, {path});
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->addresses[0], two->addresses[0]);
  // The file is rewritten after the offer, so the served bytes prove it is read only when asked
  // for.
  make("notes.txt", "changed after the offer");
  const Answer answer = answer_incoming(route_request("/incoming/1/notes%2Etxt"), served);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "changed after the offer");
  EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(answer.header("Cache-Control"), "no-store");
  // Both "notes.txt" and "notes%2Etxt" reach the file, but the name must match in case.
  EXPECT_EQ(answer_incoming(route_request("/incoming/2/notes.txt"), served).status, 200);
  EXPECT_EQ(answer_incoming(route_request("/incoming/2/NOTES.txt"), served).status, 404);
  EXPECT_EQ(answer_incoming(route_request("/incoming/9/notes.txt"), served).status, 404);
  fs::remove(path);
  EXPECT_EQ(answer_incoming(route_request("/incoming/1/notes.txt"), served).status, 404);
}

TEST_F(Incoming, OnlyTheOfferedAddressReachesAFile) {
  make("secret.txt", "not offered");
  const auto offer = offer_incoming_files(served, {make("notes.txt", "offered")});
  ASSERT_TRUE(offer);
  EXPECT_EQ(answer_incoming(route_request("/incoming/1/notes.txt"), served).body, "offered");
  // Anything other than the offered number and name is refused. This covers dot segments, encoded
  // slashes and backslashes, NUL, leading zeros, number 0, a trailing slash, a different case and
  // another file in the same folder.
  for (const char* target : {
           "/incoming/1/../1/notes.txt", "/incoming/1/./notes.txt", "/incoming/1/secret.txt",
           "/incoming/1/..%2Fsecret.txt", "/incoming%2F1%2Fnotes.txt", "/incoming/1%2fnotes.txt",
           "/incoming/1/notes.txt%5C", "/incoming/1/%5Cnotes.txt", "/incoming/0/notes.txt", "/incoming/2/notes.txt", "/incoming/01/notes.txt",
           "/incoming/1/notes.txt/", "/incoming/1/Notes.txt", "/incoming/1/notes.txt%00", "/incoming/",
       }) {
    EXPECT_EQ(answer_incoming(route_request(target), served).status, 404) << target;
  }
}

// A backslash is an ordinary character of a file name here: the address the pages are given must reach it.
TEST_F(Incoming, ANameWithABackslashIsServedAtItsAddress) {
  const auto offer = offer_incoming_files(served, {make("a\\b.docx", "backslashed")});
  ASSERT_TRUE(offer);
  // The backslash appears as %5C in the address and is decoded back when the file is served.
  EXPECT_NE(offer->script.find("/incoming/1/a%5Cb%2Edocx"), std::string::npos);
  EXPECT_EQ(answer_incoming(route_request("/incoming/1/a%5Cb%2Edocx"), served).body, "backslashed");
}

TEST_F(Incoming, AFileThatCannotBeSizedIsOfferedWithSizeZero) {
  // The path does not exist, yet offering it still succeeds.
  const auto offer = offer_incoming_files(served, {(dir / "vanished.pdf").string()});
  ASSERT_TRUE(offer);
  EXPECT_NE(offer->script.find(R"(\"size\":0)"), std::string::npos);
}

TEST(JsonQuote, EscapesForScriptText) {
  EXPECT_EQ(json_quote("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")");
  // U+2028 is escaped even though JSON allows it raw, so the text stays valid inside script
  // source.
  EXPECT_EQ(json_quote("\xE2\x80\xA8"), R"("\u2028")");
  // A character outside the Basic Multilingual Plane becomes a surrogate pair, and an invalid byte
  // becomes U+FFFD. "</script>" is left as it is.
  EXPECT_EQ(json_quote("\xF0\x9F\x98\x80"), R"("\ud83d\ude00")");
  EXPECT_EQ(json_quote("\xFF"), R"("\ufffd")");
  EXPECT_EQ(json_quote("</script>"), R"("</script>")");
}

}  // namespace
}  // namespace tarvel
