/*
 * Replaces a file in one step: the bytes go to a hidden temporary file beside the target, are
 * flushed to disk, and the temporary file is renamed over the target. The one-string overload
 * wraps its bytes as a single piece.
 */
#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tarvel {
namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure so the loop cannot spin; a partial write continues
    // with the rest.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  const std::string one(bytes);
  return write_file_replacing(target, std::span<const std::string>(&one, 1));
}

bool write_file_replacing(const std::filesystem::path& target, std::span<const std::string> pieces) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // Keeping the temporary file in the target's folder keeps the rename on one file system;
  // "notes.txt" with no folder gives "./.notes.txt.XXXXXX".
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp rewrites the X's in place, so it needs a writable buffer ending in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  const std::string temp(name.data());

  // A replaced file keeps its permissions; a new one gets the usual ones for documents.
  struct stat existing {};
  // The 07777 mask keeps the old file's permission and special mode bits and drops its file-type
  // bits.
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd, mode) == 0;
  for (const std::string& piece : pieces) ok = ok && write_all(fd, piece);
  ok = ok && ::fsync(fd) == 0;
  // close runs even after an earlier failure, because it is evaluated before ok.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  // The rename is the only step that touches the target, so after any failure the target is as it
  // was and only the temporary file is removed.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace tarvel
