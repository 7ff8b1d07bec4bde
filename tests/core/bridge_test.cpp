/*
 * Checks the request bridge that lets pages send a file in pieces and then save it, and the
 * helpers it uses. Requests go as target strings through route_request into answer_bridge.
 * answer_bridge keeps pieces in a shared UploadTable and reaches the outside only through a
 * BridgeHost. RecordingHost stands in for that host and records each save and each command, so a
 * test reads the outcome from its fields. Separate tests cover the URL-safe base64 decoder, query
 * parsing, safe file names and save dialog filter labels.
 */
#include "core/bridge.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvel {
namespace {

// Remembers what it was asked to save and answers as the person would.
class RecordingHost : public BridgeHost {
 public:
  // When false, every save reports the dialog as cancelled and records nothing.
  bool choose_place = true;
  std::vector<std::pair<std::string, std::string>> saved;
  std::vector<std::string> commands;

  bool save_with_dialog(const std::string& name, const Upload& file) override {
    if (!choose_place) return false;
    // Records the name as the bridge passed it, after the bridge has cleaned it, with all of the
    // upload's pieces joined into one string.
    saved.emplace_back(name, file.joined());
    return true;
  }
  void run_command(const std::string& id) override { commands.push_back(id); }
};

// Turns an answer into the text the tests compare. A non-200 status comes back as its number in
// text, such as "404". A 200 answer must carry no-store caching and a JSON content type before its
// body is returned.
std::string call(std::string_view target, UploadTable& uploads, BridgeHost& host) {
  const Answer answer = answer_bridge(route_request(target), uploads, host);
  if (answer.status != 200) return std::to_string(answer.status);
  EXPECT_EQ(answer.header("Cache-Control"), "no-store");
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  return answer.body;
}

constexpr const char* kTrue = R"({"ok":true})";
constexpr const char* kFalse = R"({"ok":false})";

// Each case pairs an input with its decoded bytes, or with nullopt when the input is refused.
// Padding is optional, but a space, a character after the padding or a percent sign makes the
// whole input fail.
TEST(UrlBase64, DecodesTheUrlSafeAlphabetWithOrWithoutPadding) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", std::string()},          {"YQ", std::string("a")},
      {"YQ==", std::string("a")},   {"YWI", std::string("ab")},
      {"YWJj", std::string("abc")}, {"-_8", std::string("\xFB\xFF")},  // '-' and '_' stand for '+' and '/'
      {"+/8", std::nullopt},                                           // the standard alphabet is not this one
      {"YW J", std::nullopt},       {"Y", std::nullopt},               // one character cannot carry a byte
      {"YQ=x", std::nullopt},       {"%41", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decode_url_base64(text), expected) << text;
}

TEST(Bridge, PiecesGrowAnUploadThatSaveHandsToTheDialog) {
  UploadTable uploads;
  RecordingHost host;
  // The two pieces are appended in order under id u1, and the saved text is their concatenation.
  EXPECT_EQ(call("/__zq/part?id=u1&d=SGVsbG8s", uploads, host), kTrue);
  EXPECT_EQ(call("/__zq/part?id=u1&d=IHdvcmxkIQ", uploads, host), kTrue);
  // The name arrives percent-encoded and decodes to "Q1: plan/v2?.docx". The colon, the slash and
  // the question mark then each become an underscore, as the check below shows.
  EXPECT_EQ(call("/__zq/save?name=Q1%3A%20plan%2Fv2%3F.docx&id=u1", uploads, host), kTrue);
  ASSERT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(host.saved[0].first, "Q1_ plan_v2_.docx");
  EXPECT_EQ(host.saved[0].second, "Hello, world!");
  // The upload left the table with the save: saving it again finds nothing.
  EXPECT_EQ(call("/__zq/save?name=x.docx&id=u1", uploads, host), kFalse);
  EXPECT_EQ(host.saved.size(), 1u);
}

TEST(Bridge, AnEmptyFileIsOneEmptyPiece) {
  UploadTable uploads;
  RecordingHost host;
  // An empty d still creates the upload, so a later save finds it and hands over zero bytes
  // instead of answering false.
  EXPECT_EQ(call("/__zq/part?id=empty&d=", uploads, host), kTrue);
  EXPECT_EQ(call("/__zq/save?id=empty&name=blank.txt", uploads, host), kTrue);
  ASSERT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(host.saved[0].second, "");
}

TEST(Bridge, BadPiecesAreRefusedWithNothingAppended) {
  UploadTable uploads;
  RecordingHost host;
  const std::string id64(64, 'i');
  // An id that is empty or absent is refused. An id of 65 characters is one too many, while 64 is
  // accepted.
  EXPECT_EQ(call("/__zq/part?id=&d=YQ", uploads, host), kFalse);
  EXPECT_EQ(call("/__zq/part?d=YQ", uploads, host), kFalse);
  EXPECT_EQ(call("/__zq/part?id=" + id64 + "x&d=YQ", uploads, host), kFalse);
  EXPECT_EQ(call("/__zq/part?id=" + id64 + "&d=YQ", uploads, host), kTrue);
  EXPECT_EQ(call("/__zq/part?id=u&d=YQ", uploads, host), kTrue);
  // A piece with one bad character adds nothing. The saved bytes are the piece before it followed
  // by the piece after it.
  EXPECT_EQ(call("/__zq/part?id=u&d=Y%2BQ", uploads, host), kFalse);  // '+' is not in the alphabet
  EXPECT_EQ(call("/__zq/part?id=u&d=Yi", uploads, host), kTrue);
  EXPECT_EQ(call("/__zq/save?id=u&name=a.txt", uploads, host), kTrue);
  EXPECT_EQ(host.saved.back().second, "ab");
}

TEST(Bridge, UnknownUploadsCancelledDialogsAndUnknownPaths) {
  UploadTable uploads;
  RecordingHost host;
  // Saving an id that never received a piece answers false.
  EXPECT_EQ(call("/__zq/save?id=never&name=a.txt", uploads, host), kFalse);
  EXPECT_EQ(call("/__zq/part?id=c&d=YQ", uploads, host), kTrue);
  host.choose_place = false;
  EXPECT_EQ(call("/__zq/save?id=c&name=a.txt", uploads, host), kFalse);
  host.choose_place = true;
  EXPECT_EQ(call("/__zq/save?id=c&name=a.txt", uploads, host), kFalse);  // a cancelled save removed it
  // Paths under the bridge prefix that name no known action are answered 404, and so is the bare
  // prefix.
  EXPECT_EQ(call("/__zq/other", uploads, host), "404");
  EXPECT_EQ(call("/__zq/", uploads, host), "404");
}

TEST(Bridge, CommandsAreHandedOnAndAlwaysAnsweredTrue) {
  UploadTable uploads;
  RecordingHost host;
  // The command text is decoded before it reaches the host, with '+' becoming a space. A missing c
  // is passed on as an empty id. The bridge answers true without judging whether the command
  // exists.
  EXPECT_EQ(call("/__zq/cmd?c=open", uploads, host), kTrue);
  EXPECT_EQ(call("/__zq/cmd?c=no+such+thing", uploads, host), kTrue);
  EXPECT_EQ(call("/__zq/cmd", uploads, host), kTrue);
  EXPECT_EQ(host.commands, (std::vector<std::string>{"open", "no such thing", ""}));
}

TEST(Bridge, ConcurrentUploadsOfDifferentIdsStayApart) {
  UploadTable uploads;
  RecordingHost host;
  std::vector<std::thread> threads;
  // Four threads each append 500 one-byte pieces under their own id into the one shared table.
  // Each thread builds its own host, because only the table is shared.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&uploads, t] {
      RecordingHost own;
      const std::string id = "t" + std::to_string(t);
      const std::string piece = std::string(1, static_cast<char>('A' + t)) + "Q";  // "AQ" "BQ" ... one byte each
      for (int i = 0; i < 500; ++i) answer_bridge(route_request("/__zq/part?id=" + id + "&d=" + piece), uploads, own);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    // take removes an upload and returns it. An append that was lost or went to the wrong id would
    // show up as a wrong length or a foreign byte.
    const auto bytes = uploads.take("t" + std::to_string(t));
    ASSERT_TRUE(bytes);
    // The expected string is the decoded byte of that thread's piece, repeated 500 times.
    EXPECT_EQ(bytes->joined(),
              std::string(500, *decode_url_base64(std::string(1, static_cast<char>('A' + t)) + "Q")->data()));
  }
}

TEST(QueryParam, ReadsDecodedValuesAndMissingOnesAsEmpty) {
  // '+' becomes a space while %2B becomes a literal plus, so the two stay distinct.
  EXPECT_EQ(query_param("id=a&name=My+file%2B1.docx", "name"), "My file+1.docx");
  EXPECT_EQ(query_param("id=a&name=x", "id"), "a");
  EXPECT_EQ(query_param("id=a&name=x", "d"), "");
  // A key with no '=' reads as empty, the same as a missing key.
  EXPECT_EQ(query_param("d&id=", "d"), "");
  EXPECT_EQ(query_param("", "id"), "");
  // When a key repeats, the first value wins.
  EXPECT_EQ(query_param("x=1&x=2", "x"), "1");
}

// Characters a file name may not hold become underscores. These include path and wildcard signs
// and controls such as tab, DEL and U+0085. Letters outside ASCII and the no-break space are kept,
// and an empty name stays empty.
TEST(SaveDialog, SafeNamesAndFilterLabels) {
  const std::pair<const char*, const char*> names[] = {
      {"a\\b/c:d*e?f\"g<h>i|j.docx", "a_b_c_d_e_f_g_h_i_j.docx"},
      {"tab\there\x7F.txt", "tab_here_.txt"},
      {"c1\xC2\x85x\xC2\xA0y.pdf", "c1_x\xC2\xA0y.pdf"},  // U+0085 goes, U+00A0 stays
      {"Résumé 2026.pdf", "Résumé 2026.pdf"},
      {"", ""},
  };
  for (const auto& [name, safe] : names) EXPECT_EQ(safe_file_name(name), safe) << name;

  // The label comes from the last extension, lower-cased before lookup. So "report.DOCX" is a Word
  // document and "archive.tar.gz" reads "GZ file". A name whose only dot leads it has no
  // extension, and an unlisted extension is shown upper-cased before "file".
  const std::pair<const char*, const char*> labels[] = {
      {"report.DOCX", "Word document"},
      {"book.xlsx", "Excel workbook"},
      {"deck.pptx", "PowerPoint presentation"},
      {"page.zqu", "ZQ Universal page"},
      {"a.pdf", "PDF"},
      {"a.csv", "CSV"},
      {"shot.png", "PNG picture"},
      {"p.jpg", "JPEG picture"},
      {"p.jpeg", "JPEG picture"},
      {"notes.md", "MD file"},
      {"a.txt", "TXT file"},
      {"README", ""},
      {".profile", ""},
      {"archive.tar.gz", "GZ file"},
  };
  for (const auto& [name, label] : labels) EXPECT_EQ(save_filter_label(save_name_extension(name)), label) << name;
}

}  // namespace
}  // namespace tarvel
