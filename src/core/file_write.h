#pragma once
// Writing a file the person chose, so that a failed or interrupted write never leaves a half file in place
// of a good one.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tarvel {

// Writes `bytes` to a new temporary file beside `target`, flushes it to disk and renames it over
// `target`. Returns false (and leaves `target` as it was) when any step fails.
bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes);
// The same for a file given as consecutive pieces.
bool write_file_replacing(const std::filesystem::path& target, std::span<const std::string> pieces);

}  // namespace tarvel
