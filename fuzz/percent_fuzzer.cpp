// Percent-decoding of addresses, the strict encoding of offered names and JSON quoting: decoding never
// fails and always gives valid UTF-8, encoding then decoding gives the text back, and a quoted text is
// plain ASCII JSON that reads back as the text.

#include <cstdint>
#include <string>

#include "core/json_text.h"
#include "core/percent.h"
#include "fuzz_check.h"

namespace {

using tarvel::fuzz::require;

// Text counts as valid UTF-8 when to_valid_utf8 leaves it unchanged.
bool valid_utf8(const std::string& text) { return tarvel::to_valid_utf8(text) == text; }

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Encodes a code point in 1 to 4 bytes. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9. Surrogates never reach this function, because read_json_string combines
// them first.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads a JSON string literal as a page's JSON.parse would; the checks fail on anything it would refuse.
std::string read_json_string(const std::string& quoted) {
  // The loop below runs over the bytes between the first and last quote.
  require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"', "quoted text has its quotes");
  std::string out;
  uint32_t high_surrogate = 0;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    const auto ch = static_cast<unsigned char>(quoted[i]);
    // Because only printable ASCII is allowed, json_quote must write every control character and
    // every non-ASCII character as an escape.
    require(ch >= 0x20 && ch < 0x7F, "quoted text is printable ASCII");
    require(ch != '"', "no bare quote inside a quoted text");
    if (ch != '\\') {
      require(high_surrogate == 0, "a high surrogate is followed by its low half");
      out += static_cast<char>(ch);
      continue;
    }
    // The escape letter must come before the closing quote.
    require(i + 2 < quoted.size(), "an escape is complete");
    const char kind = quoted[++i];
    if (kind != 'u') {
      require(high_surrogate == 0, "a high surrogate is followed by its low half");
      // simple and meaning are parallel, so the same index maps an escape letter to its character.
      // For example, 'n' is at index 5, which gives '\n'.
      const std::string_view simple = "\"\\/bfnrt";
      const std::string_view meaning = "\"\\/\b\f\n\r\t";
      const size_t at = simple.find(kind);
      require(at != std::string_view::npos, "only JSON's escapes");
      out += meaning[at];
      continue;
    }
    require(i + 4 < quoted.size(), "a \\u escape has four digits");
    uint32_t unit = 0;
    for (int k = 1; k <= 4; ++k) {
      const int digit = hex_digit(quoted[i + k]);
      require(digit >= 0, "a \\u escape has hexadecimal digits");
      unit = unit * 16 + static_cast<uint32_t>(digit);
    }
    i += 4;
    // A high surrogate is held until its low half arrives, and nothing else may come between them.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      require(high_surrogate == 0, "no two high surrogates in a row");
      high_surrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      require(high_surrogate != 0, "a low surrogate follows a high one");
      append_utf8(out, 0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate = 0;
    } else {
      require(high_surrogate == 0, "a high surrogate is followed by its low half");
      append_utf8(out, unit);
    }
  }
  require(high_surrogate == 0, "the text does not end inside a surrogate pair");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole input is one text, with no split into lines.
  const std::string input(tarvel::fuzz::as_text(data, size));

  const std::string valid = tarvel::to_valid_utf8(input);
  require(valid_utf8(valid), "to_valid_utf8 gives valid UTF-8");
  // Each bad byte becomes U+FFFD, which is three bytes in UTF-8, so the output is at most three
  // times the input.
  require(valid.size() <= input.size() * 3, "each bad byte becomes at most one replacement character");

  const std::string decoded = tarvel::percent_decode(input);
  require(valid_utf8(decoded), "a decoded path is valid UTF-8");
  // A %XX escape or a raw byte decodes to one byte, and that byte grows to at most three, so the
  // bound is the same as above.
  require(decoded.size() <= input.size() * 3, "decoding never grows a path beyond the replacements");
  require(valid_utf8(tarvel::query_value_decode(input)), "a decoded query value is valid UTF-8");

  const std::string encoded = tarvel::percent_encode_strict(input);
  for (const char ch : encoded) {
    // Only ASCII letters and digits pass unescaped; '-', '.' and '_' must also be escaped.
    const bool plain = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    require(plain || ch == '%', "a strictly encoded name holds only letters, digits and escapes");
  }
  // The round trip is compared with valid, not with input, because bad bytes come back as
  // replacement characters.
  require(tarvel::percent_decode(encoded) == valid, "an encoded name decodes to itself");

  // json_quote is given the raw input, so it must replace bad UTF-8 the same way to_valid_utf8
  // does.
  require(read_json_string(tarvel::json_quote(input)) == valid, "a quoted text reads back as the text");
  return 0;
}
