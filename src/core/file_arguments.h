#pragma once
// Which command-line arguments name files the suite can open.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvel {

// The absolute paths of the arguments that name existing regular files of an openable kind, in argument
// order. `args` starts with the program's own path, which is skipped; arguments beginning with '-' are
// options of no meaning here and are skipped too. Relative names resolve against `base_dir`: the directory
// the launch was made from.
std::vector<std::string> collect_file_arguments(const std::vector<std::string>& args,
                                                const std::filesystem::path& base_dir);

}  // namespace tarvel
