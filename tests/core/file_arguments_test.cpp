/*
 * Checks how command-line arguments become the list of files to open, and the tables that map
 * extensions to editors and content types. collect_file_arguments takes the full argument list and
 * a folder against which relative paths are read. It returns the canonical paths of existing
 * openable files, in argument order. Each fixture test gets its own folder of sample files.
 * asks_for_version, file_kind_for_extension and content_type_for_extension are checked on their
 * own.
 */
#include "core/file_arguments.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/content_types.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;

class FileArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name make the folder unique to each test and run, so tests
    // never see each other's files.
    dir_ = fs::temp_directory_path() /
           ("tarvel-args-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder with an openable extension shows that only regular files are taken.
    fs::create_directories(dir_ / "folder.docx");
    for (const char* name : {"Budget.XLSX", "notes.txt", "deck.pptx", "setup.exe", "-dash.docx", "My file.docx",
                             "paper.pdf", "page.zqu", "data.tsv", "README"}) {
      std::ofstream(dir_ / name) << "x";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  // fs::canonical needs the file to exist, so this helper only suits names that SetUp created.
  std::string abs(const char* name) const { return fs::canonical(dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(FileArguments, KeepsOpenableFilesInArgumentOrder) {
  // The first argument is the program path and is skipped. Relative names are read against dir_,
  // and the extension check ignores case, as "Budget.XLSX" shows.
  const std::vector<std::string> args = {"/usr/bin/tarvel", (dir_ / "notes.txt").string(), "Budget.XLSX", "deck.pptx"};
  EXPECT_EQ(collect_file_arguments(args, dir_),
            (std::vector<std::string>{abs("notes.txt"), abs("Budget.XLSX"), abs("deck.pptx")}));
}

TEST_F(FileArguments, DropsOptionsFoldersMissingFilesAndOtherKinds) {
  // "--help" is an option, "folder.docx" is a folder, "missing.docx" does not exist, "setup.exe"
  // and "README" are not openable, and the empty argument names nothing. "My file.docx" shows that
  // spaces survive.
  const std::vector<std::string> args = {
      "tarvel", "--help", "-dash.docx",  (dir_ / "-dash.docx").string(), "folder.docx", "missing.docx", "setup.exe",
      "README", "",       "My file.docx"};
  // "-dash.docx" is skipped as an option, even though a file of that name exists; its absolute path is not.
  EXPECT_EQ(collect_file_arguments(args, dir_), (std::vector<std::string>{abs("-dash.docx"), abs("My file.docx")}));
}

TEST_F(FileArguments, SkipsTheProgramPathAndMakesPathsCanonical) {
  // A lone argument is the program path, so even an openable file in that place gives nothing.
  EXPECT_TRUE(collect_file_arguments({(dir_ / "paper.pdf").string()}, dir_).empty());
  // Going into folder.docx and back out through ".." and "." still names page.zqu, and the result
  // is its canonical path.
  const std::string winding = (dir_ / "folder.docx" / ".." / "." / "page.zqu").string();
  EXPECT_EQ(collect_file_arguments({"tarvel", winding, "./data.tsv"}, dir_),
            (std::vector<std::string>{abs("page.zqu"), abs("data.tsv")}));
}

// Desktops and file managers hand files over as file: addresses; they open like the paths they name.
TEST_F(FileArguments, FileAddressesOfThisComputerOpenLikeTheirPaths) {
  const std::string folder = dir_.string();
  // The scheme is matched without case and the path is percent-decoded. Only an empty host or
  // localhost is accepted. Missing, unopenable and folder targets drop out just as plain paths do.
  // "file:" without "//" is not taken, even though page.zqu exists.
  const std::vector<std::string> args = {
      "tarvel",
      "file://" + folder + "/My%20file.docx",
      "file://localhost" + folder + "/notes.txt",
      "FILE://" + folder + "/deck.pptx",
      "file://other-host" + folder + "/paper.pdf",
      "file://" + folder + "/missing.docx",
      "file://" + folder + "/setup.exe",
      "file://" + folder + "/folder.docx",
      "file:" + folder + "/page.zqu",
  };
  EXPECT_EQ(collect_file_arguments(args, dir_),
            (std::vector<std::string>{abs("My file.docx"), abs("notes.txt"), abs("deck.pptx")}));
}

TEST(VersionOption, OnlyTheWholeWordAnywhereAfterTheProgramPath) {
  // Only the exact word "--version" counts, and only after the first argument. An empty list and a
  // lone program path both give false.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"tarvel", "--version"}, true},
      {{"tarvel", "a.xlsx", "--version", "b.docx"}, true},
      {{"tarvel"}, false},
      {{}, false},
      {{"--version"}, false},  // the program's own path, whatever it is called
      {{"tarvel", "-version"}, false},
      {{"tarvel", "--version=1"}, false},
      {{"tarvel", "-v"}, false},
      {{"tarvel", "--versions"}, false},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(asks_for_version(args), expected) << ::testing::PrintToString(args);
  }
  EXPECT_EQ(version_line(), "Tarvel 1.0.26");
}

TEST(FileKinds, EveryOpenableExtensionHasItsEditor) {
  const std::pair<const char*, const char*> cases[] = {
      {"docx", "doc"},    {"xlsx", "sheets"}, {"xlsm", "sheets"},   {"csv", "sheets"}, {"tsv", "sheets"},
      {"pptx", "slides"}, {"pdf", "pdf"},     {"zqu", "universal"}, {"txt", "doc"},    {"text", "doc"},
      {"rtf", "doc"},     {"md", "doc"},      {"markdown", "doc"},  {"json", "doc"},   {"xml", "doc"},
      {"html", "doc"},    {"htm", "doc"},     {"yaml", "doc"},      {"yml", "doc"},    {"ini", "doc"},
      {"cfg", "doc"},     {"conf", "doc"},    {"log", "doc"},
  };
  for (const auto& [ext, editor] : cases) {
    const auto kind = file_kind_for_extension(ext);
    ASSERT_TRUE(kind) << ext;
    EXPECT_EQ(kind->editor, editor) << ext;
  }
  // Lookup does not fold case, so "DOCX" is refused. The older doc, xls and ppt formats are not
  // openable.
  for (const char* ext : {"doc", "xls", "ppt", "exe", "", "png", "DOCX"})
    EXPECT_FALSE(file_kind_for_extension(ext)) << ext;
  // Each kind also carries the MIME type that is offered with its files.
  EXPECT_EQ(file_kind_for_extension("txt")->mime, "text/plain; charset=utf-8");
  EXPECT_EQ(file_kind_for_extension("zqu")->mime, "application/vnd.zq.universal+zip");
}

TEST(ContentTypes, ChosenByLowerCasedExtension) {
  // The extension is the part after the last dot of the final path segment, lower-cased. A dot in
  // a folder name does not count, and a path ending in a slash has no extension.
  EXPECT_EQ(lower_extension("/a/B.Tar.GZ"), "gz");
  EXPECT_EQ(lower_extension("/dir.d/README"), "");
  EXPECT_EQ(lower_extension("/samples/Sample page.zqu"), "zqu");
  EXPECT_EQ(lower_extension("/x/"), "");
  // An extension with no entry yields nothing rather than a default. "md" opens in the doc editor
  // yet has no content type here, while "docx" is given the generic octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"html", "text/html; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"map", "application/json"},
      {"xml", "application/xml"},
      {"svg", "image/svg+xml"},
      {"jpeg", "image/jpeg"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},
      {"pfb", "application/octet-stream"},
      {"docx", "application/octet-stream"},
      {"txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [ext, type] : cases) EXPECT_EQ(content_type_for_extension(ext), type) << ext;
  EXPECT_FALSE(content_type_for_extension("md"));
  EXPECT_FALSE(content_type_for_extension(""));
}

}  // namespace
}  // namespace tarvel
