/*
 * Maps file extensions to what the shell does with them, through two tables searched from the
 * start. kStaticTypes gives the Content-Type of the internal site's static answers; kOpenable says
 * which editor folder opens a file and the type its bytes are served with. lower_extension
 * produces the lower-cased key both lookups expect. The tables can answer differently for one key:
 * "html" is served as HTML but opens in the document editor as plain text.
 */
#include "core/content_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tarvel {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// An unlisted extension gets nothing back, while the last six entries are named so that they are
// served as application/octet-stream.
constexpr std::array kStaticTypes = {
    Pair{"html", kHtmlType},
    Pair{"htm", kHtmlType},
    Pair{"js", "text/javascript; charset=utf-8"},
    Pair{"mjs", "text/javascript; charset=utf-8"},
    Pair{"css", "text/css; charset=utf-8"},
    Pair{"json", "application/json"},
    Pair{"map", "application/json"},
    Pair{"txt", "text/plain; charset=utf-8"},
    Pair{"xml", "application/xml"},
    Pair{"svg", "image/svg+xml"},
    Pair{"png", "image/png"},
    Pair{"jpg", "image/jpeg"},
    Pair{"jpeg", "image/jpeg"},
    Pair{"gif", "image/gif"},
    Pair{"webp", "image/webp"},
    Pair{"ico", "image/x-icon"},
    Pair{"woff", "font/woff"},
    Pair{"woff2", "font/woff2"},
    Pair{"ttf", "font/ttf"},
    Pair{"otf", "font/otf"},
    Pair{"wasm", "application/wasm"},
    Pair{"pdf", "application/pdf"},
    Pair{"bcmap", kFallbackType},
    Pair{"pfb", kFallbackType},
    Pair{"zqu", kFallbackType},
    Pair{"docx", kFallbackType},
    Pair{"xlsx", kFallbackType},
    Pair{"pptx", kFallbackType},
};

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

// Order matters to openable_extensions, which returns the keys in this order; each of the 23
// extensions appears once.
constexpr std::array kOpenable = {
    std::pair{std::string_view{"docx"},
              FileKind{"doc", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}},
    std::pair{std::string_view{"xlsx"},
              FileKind{"sheets", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}},
    std::pair{std::string_view{"xlsm"}, FileKind{"sheets", "application/vnd.ms-excel.sheet.macroEnabled.12"}},
    std::pair{std::string_view{"csv"}, FileKind{"sheets", "text/csv"}},
    std::pair{std::string_view{"tsv"}, FileKind{"sheets", "text/tab-separated-values"}},
    std::pair{std::string_view{"pptx"},
              FileKind{"slides", "application/vnd.openxmlformats-officedocument.presentationml.presentation"}},
    std::pair{std::string_view{"pdf"}, FileKind{"pdf", "application/pdf"}},
    std::pair{std::string_view{"zqu"}, FileKind{"universal", "application/vnd.zq.universal+zip"}},
    // The fifteen text kinds open as documents.
    std::pair{std::string_view{"txt"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"text"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"rtf"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"md"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"markdown"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"json"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"xml"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"html"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"htm"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"yaml"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"yml"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"ini"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"cfg"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"conf"}, FileKind{"doc", kPlainText}},
    std::pair{std::string_view{"log"}, FileKind{"doc", kPlainText}},
};

}  // namespace

std::string lower_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  // Only the text after the last '/' counts, so a dot in a folder name is ignored:
  // "docs.v2/readme" has no extension. A backslash is not treated as a separator here.
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = segment.rfind('.');
  // A name ending in '.' gives an empty extension, the same as having none; ".profile" gives
  // "profile", and "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos) return {};
  std::string ext(segment.substr(dot + 1));
  // Casting to unsigned char before tolower keeps bytes above 0x7F from reaching it as negative
  // values; "Report.DOCX" becomes "docx".
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return ext;
}

std::optional<std::string_view> content_type_for_extension(std::string_view extension) {
  for (const auto& [ext, type] : kStaticTypes) {
    // The key must already be lower-cased: "HTML" finds nothing, while "html" finds the HTML type.
    if (ext == extension) return type;
  }
  return std::nullopt;
}

std::optional<FileKind> file_kind_for_extension(std::string_view extension) {
  for (const auto& [ext, kind] : kOpenable) {
    // "xlsm" and "csv" both open in "sheets" but are served with different types.
    if (ext == extension) return kind;
  }
  return std::nullopt;
}

}  // namespace tarvel

namespace tarvel {

std::vector<std::string_view> openable_extensions() {
  std::vector<std::string_view> list;
  // Each entry views a literal in kOpenable, so the list stays valid after the call.
  for (const auto& [ext, kind] : kOpenable) list.push_back(ext);
  return list;
}

}  // namespace tarvel
