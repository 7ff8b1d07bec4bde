#pragma once
// What the fuzz targets share: a check that stops the run with a message (libFuzzer then keeps the input
// as a crash), the input seen as text or as lines, and a scratch folder for the targets that touch files.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::fuzz {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each newline, at most `limit` pieces (the rest stays in the last one).
inline std::vector<std::string> lines_of(std::string_view text, size_t limit) {
  std::vector<std::string> lines;
  while (lines.size() + 1 < limit) {
    const size_t newline = text.find('\n');
    if (newline == std::string_view::npos) break;
    lines.emplace_back(text.substr(0, newline));
    text.remove_prefix(newline + 1);
  }
  lines.emplace_back(text);
  return lines;
}

// A scratch folder of this run, in memory where the system has one (file work is most of each run). libFuzzer
// ends a run without running exit handlers, so each run removes the folders of runs that have ended.
inline std::filesystem::path scratch_dir(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  const std::string prefix = name + "-";
  for (const fs::directory_entry& entry : fs::directory_iterator(base, error)) {
    const std::string folder = entry.path().filename().string();
    if (!folder.starts_with(prefix)) continue;
    const long pid = std::atol(folder.c_str() + prefix.size());
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
  }
  const fs::path made = base / (prefix + std::to_string(::getpid()));
  fs::create_directories(made);
  return made;
}

}  // namespace tarvel::fuzz
