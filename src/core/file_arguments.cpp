#include "core/file_arguments.h"

#include "core/content_types.h"

namespace tarvel {

std::vector<std::string> collect_file_arguments(const std::vector<std::string>& args,
                                                const std::filesystem::path& base_dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg.front() == '-') continue;
    fs::path path(arg);
    if (path.is_relative()) path = base_dir / path;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) continue;
    if (!file_kind_for_extension(lower_extension(path.filename().string()))) continue;
    fs::path canonical = fs::canonical(path, error);
    files.push_back(error ? path.lexically_normal().string() : canonical.string());
  }
  return files;
}

}  // namespace tarvel
