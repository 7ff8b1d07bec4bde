// Files offered to the pages, named by the input (one name per line, the last line a request the page
// might make): each offered file is served at the address the waiting list gives the page, with its own
// bytes, and no request reaches any file that was not offered.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/answer.h"
#include "core/incoming.h"
#include "core/percent.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;
using tarvel::fuzz::require;

const fs::path& work_dir() {
  static const fs::path dir = [] {
    const fs::path made = tarvel::fuzz::scratch_dir("tarvel-incoming-fuzz");
    // A file beside the offered ones that no request may reach.
    std::ofstream(made / "secret.docx") << "never served";
    return made;
  }();
  return dir;
}

// A file name the file system takes: no slash, no NUL, not "." or "..", not too long.
std::string usable_name(std::string name) {
  for (char& ch : name) {
    if (ch == '/' || ch == '\0') ch = '_';
  }
  if (name.size() > 200) name.resize(200);
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = tarvel::fuzz::lines_of(tarvel::fuzz::as_text(data, size), 9);
  const std::string request = lines.back();
  lines.pop_back();

  const fs::path dir = work_dir() / "files";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  std::vector<std::string> paths;
  std::set<std::string> contents;
  for (size_t i = 0; i < lines.size(); ++i) {
    const fs::path sub = dir / std::to_string(i);
    fs::create_directories(sub);
    const fs::path path = sub / usable_name(lines[i]);
    std::ofstream(path, std::ios::binary) << "file " << i;
    paths.push_back(path.string());
  }

  tarvel::ServedFiles served;
  const auto offer = tarvel::offer_incoming_files(served, paths);
  if (offer) {
    require(offer->addresses.size() <= paths.size(), "no more files are offered than were given");
    require(tarvel::to_valid_utf8(offer->script) == offer->script, "the waiting-list script is valid text");
    for (const char ch : offer->script) {
      require(static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7F,
              "the waiting-list script is printable ASCII");
    }
    for (const std::string& address : offer->addresses) {
      // The page is given the name strictly encoded after "/incoming/<n>/".
      const size_t slash = address.find('/', std::string_view("/incoming/").size());
      require(slash != std::string::npos, "an address has its number");
      const std::string url = address.substr(0, slash + 1) + tarvel::percent_encode_strict(address.substr(slash + 1));
      require(offer->script.find(url) != std::string::npos, "the waiting list gives each file's address");
      const tarvel::Route route = tarvel::route_request(url);
      require(route.kind == tarvel::Route::Kind::Incoming, "an offered address goes to the incoming files");
      const tarvel::Answer answer = tarvel::answer_incoming(route, served);
      require(answer.status == 200, "an offered file is served at its address");
      contents.insert(answer.body);
    }
  }

  const tarvel::Route route = tarvel::route_request(request);
  if (route.kind == tarvel::Route::Kind::Incoming) {
    const tarvel::Answer answer = tarvel::answer_incoming(route, served);
    require(answer.status == 200 || answer.status == 404, "an incoming answer is 200 or 404");
    if (answer.status == 200) require(contents.count(answer.body) == 1, "only offered files are served");
  }
  return 0;
}
