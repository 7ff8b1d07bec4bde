// Command-line arguments, one per line, resolved against a folder holding files of every sort: only
// existing regular files of an openable kind come out, as absolute paths, and options never do.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/content_types.h"
#include "core/file_arguments.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;
using tarvel::fuzz::require;

const fs::path& base_dir() {
  static const fs::path dir = [] {
    const fs::path made = tarvel::fuzz::scratch_dir("tarvel-arguments-fuzz");
    fs::create_directories(made / "folder.docx");
    fs::create_directories(made / "sub");
    for (const char* name : {"a.docx", "B.XLSX", "notes.txt", "tool.exe", "sub/deck.pptx", "-dash.pdf", ".zqu"}) {
      std::ofstream(made / name) << name;
    }
    std::error_code ignored;
    fs::create_symlink(made / "a.docx", made / "link.md", ignored);
    return made;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"tarvel"};
  for (std::string& line : tarvel::fuzz::lines_of(tarvel::fuzz::as_text(data, size), 16)) {
    // An argument reaches the program as a C string, so it ends at its first NUL.
    args.push_back(line.substr(0, line.find('\0')));
  }
  const std::vector<std::string> files = tarvel::collect_file_arguments(args, base_dir());
  require(files.size() + 1 <= args.size(), "no more files than arguments");
  for (const std::string& file : files) {
    const fs::path path(file);
    require(path.is_absolute(), "a file argument comes out absolute");
    std::error_code error;
    require(fs::is_regular_file(path, error), "a file argument names a regular file");
    require(tarvel::file_kind_for_extension(tarvel::lower_extension(path.filename().string())).has_value(),
            "a file argument is of a kind the suite opens");
  }
  return 0;
}
