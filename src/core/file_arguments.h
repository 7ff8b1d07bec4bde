#pragma once
// What the program's command line asks for: the files the suite can open, or only its name and version.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvel {

// The absolute paths of the arguments that name existing regular files of an openable kind, in argument
// order. `args` starts with the program's own path, which is skipped; arguments beginning with '-' are
// options of no meaning here and are skipped too. Relative names resolve against `base_dir`: the directory
// the launch was made from. A file: address of this computer (as desktops and file managers pass files)
// stands for the file it names.
std::vector<std::string> collect_file_arguments(const std::vector<std::string>& args,
                                                const std::filesystem::path& base_dir);

// True when an argument is "--version": the launch prints the program's name and version and ends, without
// a window and without reaching a running instance.
bool asks_for_version(const std::vector<std::string>& args);

// "Tarvel 1.0.26": what "--version" prints.
std::string version_line();

}  // namespace tarvel
