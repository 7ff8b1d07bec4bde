#pragma once
// Content types of the internal site's answers and the kinds of files the suite opens.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel {

// Lower-cased text after the last '.' of the last path segment; empty when there is none.
std::string lower_extension(std::string_view path);

// The content type of a static answer for a lower-cased extension, or nothing for an unlisted one.
std::optional<std::string_view> content_type_for_extension(std::string_view extension);

inline constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
inline constexpr std::string_view kFallbackType = "application/octet-stream";

// Which editor opens a file, and the type its bytes are served with.
struct FileKind {
  std::string_view editor;  // folder of the editor in the suite: "doc", "sheets", "slides", "pdf", "universal"
  std::string_view mime;
};

// Nothing when no page can open files with this lower-cased extension.
std::optional<FileKind> file_kind_for_extension(std::string_view extension);

// Every extension a page can open, lower-cased.
std::vector<std::string_view> openable_extensions();

}  // namespace tarvel
