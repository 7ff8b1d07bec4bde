#pragma once
// Writing JSON text for the pages: strings and the small objects the shell sends.

#include <string>
#include <string_view>

namespace tarvel {

// A JSON string literal, quotes included; characters outside ASCII are escaped so the text is plain ASCII.
std::string json_quote(std::string_view utf8);

}  // namespace tarvel
