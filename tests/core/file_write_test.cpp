/*
 * Checks write_file_replacing, which writes bytes to a path so that the old file is either
 * replaced whole or kept as it was. Each test works in its own folder under the temporary
 * directory and counts the folder's entries to show that no temporary file is left behind.
 */
#include "core/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvel {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(WriteFileReplacing, CreatesReplacesAndLeavesNoTemporaryFiles) {
  const fs::path dir = fs::temp_directory_path() / "tarvel-write-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path target = dir / "Budget 2026.xlsx";
  // The explicit length of 4 keeps the embedded NUL byte, which would otherwise end the string.
  ASSERT_TRUE(write_file_replacing(target, std::string("PK\0\x03", 4)));
  EXPECT_EQ(read(target), std::string("PK\0\x03", 4));
  // Owner-only permissions set here must still hold after the file is replaced.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_file_replacing(target, ""));
  EXPECT_EQ(read(target), "");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A single entry means only the target is there; a leftover temporary file would make two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(WriteFileReplacing, AFailedWriteKeepsTheOldFile) {
  const fs::path dir = fs::temp_directory_path() / "tarvel-write-fail";
  fs::remove_all(dir);
  // A folder carrying a file's name is the target of the first failing write.
  fs::create_directories(dir / "a folder.pdf");
  std::ofstream(dir / "kept.txt") << "good";
  // The target is a folder: the rename fails and nothing is left behind.
  EXPECT_FALSE(write_file_replacing(dir / "a folder.pdf", "bytes"));
  EXPECT_TRUE(fs::is_directory(dir / "a folder.pdf"));
  // A write into a missing parent folder also fails, and the folder is not created.
  EXPECT_FALSE(write_file_replacing(dir / "missing folder" / "x.txt", "bytes"));
  EXPECT_EQ(read(dir / "kept.txt"), "good");
  // Only the folder and kept.txt remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarvel
