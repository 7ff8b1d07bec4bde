// A sequence of bridge calls, one per line ("/__zq/part?id=..&d=.."): every answer is the JSON `ok`
// answer or the 404, an upload is saved with exactly the bytes its pieces carried, and the proposed name
// that reaches the Save dialog never holds a character a file system refuses.

#include <cstdint>
#include <map>
#include <string>

#include "core/bridge.h"
#include "core/percent.h"
#include "fuzz_check.h"

namespace {

using tarvel::fuzz::require;

// CheckingHost is the host the bridge calls on a save. It checks the proposed name and the upload,
// then keeps the upload's bytes in saved_bytes so the loop can compare them with the pieces it
// expected.
class CheckingHost : public tarvel::BridgeHost {
 public:
  bool save_with_dialog(const std::string& safe_name, const tarvel::Upload& file) override {
    require(tarvel::to_valid_utf8(safe_name) == safe_name, "a proposed name is valid UTF-8");
    for (size_t i = 0; i < safe_name.size(); ++i) {
      const auto byte = static_cast<uint8_t>(safe_name[i]);
      require(byte >= 0x20 && byte != 0x7F, "a proposed name holds no control character");
      require(std::string_view("\\/:*?\"<>|").find(safe_name[i]) == std::string_view::npos,
              "a proposed name holds no character a file system refuses");
      // UTF-8 encodes the C1 controls U+0080 to U+009F as 0xC2 followed by 0x80 to 0x9F, so the
      // check looks at the byte pair. For example, U+0085 arrives as C2 85.
      const bool c1 = byte == 0xC2 && i + 1 < safe_name.size() && static_cast<uint8_t>(safe_name[i + 1]) >= 0x80 &&
                      static_cast<uint8_t>(safe_name[i + 1]) <= 0x9F;
      require(!c1, "a proposed name holds no C1 control character");
    }
    const std::string joined = file.joined();
    // The recorded size must equal the length of the concatenated pieces, so a size kept apart
    // from the pieces cannot drift.
    require(joined.size() == file.size, "an upload's size is the sum of its pieces");
    require(file.size <= tarvel::UploadTable::kMaxUploadBytes, "no upload passes the limit");
    saved_bytes = joined;
    // This runs the extension and label code on every name that reaches the dialog. Its result is
    // not checked.
    tarvel::save_filter_label(tarvel::save_name_extension(safe_name));
    return true;
  }
  // Commands are accepted and dropped; only the answer to /__zq/cmd is checked in the loop.
  void run_command(const std::string&) override {}

  std::string saved_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::UploadTable uploads;
  CheckingHost host;
  // What the table should hold, kept beside it from the answers alone.
  std::map<std::string, std::string> expected;
  // Each of up to 64 lines is one bridge call, and the 64th line holds the rest of the input.
  for (const std::string& line : tarvel::fuzz::lines_of(tarvel::fuzz::as_text(data, size), 64)) {
    const tarvel::Route route = tarvel::route_request(line);
    if (route.kind != tarvel::Route::Kind::Bridge) continue;
    const tarvel::Answer answer = tarvel::answer_bridge(route, uploads, host);
    require(answer.header("Cache-Control") == "no-store", "bridge answers are never cached");
    if (answer.status == 404) {
      require(route.path != "/__zq/part" && route.path != "/__zq/save" && route.path != "/__zq/cmd",
              "only unknown endpoints answer 404");
      continue;
    }
    require(answer.status == 200, "bridge answers are 200 or 404");
    require(answer.body == R"({"ok":true})" || answer.body == R"({"ok":false})", "bridge answers are {ok}");
    const bool ok = answer.body == R"({"ok":true})";
    const std::string id = tarvel::query_param(route.raw_query, "id");
    if (route.path == "/__zq/part") {
      const auto piece = tarvel::decode_url_base64(tarvel::query_param(route.raw_query, "d"));
      // A piece is added to expected only when the bridge took it, so expected holds the same
      // pieces, in the same order, as the table should.
      require(ok == (!id.empty() && id.size() <= tarvel::kMaxUploadIdLength && piece.has_value()),
              "a piece is taken exactly when its id and data are sound");
      if (ok) expected[id] += *piece;
    } else if (route.path == "/__zq/save") {
      const auto it = expected.find(id);
      // After a successful save the entry is erased, so a second save of the same id is required
      // to answer false.
      require(ok == (it != expected.end()), "a save succeeds exactly for an upload that has pieces");
      if (ok) {
        // saved_bytes was written by save_with_dialog during this same answer_bridge call.
        require(host.saved_bytes == it->second, "a saved upload is its pieces in order");
        expected.erase(it);
      }
    }
  }
  return 0;
}
