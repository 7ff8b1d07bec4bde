#pragma once
// Percent-decoding of request paths and local-file addresses. Decoding never fails: a broken escape is kept
// as written and bytes that are not valid UTF-8 become U+FFFD, so any address yields a usable path.

#include <string>
#include <string_view>

namespace tarvel {

std::string percent_decode(std::string_view text);

// Like percent_decode, and '+' also stands for a space (query values).
std::string query_value_decode(std::string_view text);

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Escapes every byte that is not an ASCII letter or digit as %XX (upper-case hex).
std::string percent_encode_strict(std::string_view text);

}  // namespace tarvel
