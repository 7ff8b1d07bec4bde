/*
 * Turns the launch arguments into the files to open and tells whether the launch only asks for the
 * version. Each argument is filtered in turn: options and empty ones are skipped, file: addresses
 * become paths, relative paths are resolved, and only existing regular files of an openable kind
 * are kept.
 */
#include "core/file_arguments.h"

#include <algorithm>

#include "core/content_types.h"
#include "core/navigation.h"
#include "core/site.h"

namespace tarvel {

std::vector<std::string> collect_file_arguments(const std::vector<std::string>& args,
                                                const std::filesystem::path& base_dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg.front() == '-') continue;
    const std::optional<std::string> addressed = file_url_to_path(arg);
    fs::path path(addressed ? *addressed : arg);
    if (path.is_relative()) path = base_dir / path;
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into a plain false instead of an
    // exception.
    if (!fs::is_regular_file(path, error)) continue;
    if (!file_kind_for_extension(lower_extension(path.filename().string()))) continue;
    fs::path canonical = fs::canonical(path, error);
    // When canonical fails, the lexically normalised path is kept instead; the same file named
    // twice is listed twice.
    files.push_back(error ? path.lexically_normal().string() : canonical.string());
  }
  return files;
}

bool asks_for_version(const std::vector<std::string>& args) {
  // The min keeps begin() + 1 in range when args is empty; only the exact text "--version"
  // matches.
  return std::find(args.begin() + std::min<size_t>(1, args.size()), args.end(), "--version") != args.end();
}

std::string version_line() { return std::string(kProductName) + " " + std::string(kProductVersion); }

}  // namespace tarvel
