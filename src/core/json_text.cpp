#include "core/json_text.h"

#include <cstdint>
#include <cstdio>

#include "core/percent.h"

namespace tarvel {
namespace {

void append_escape(std::string& out, uint32_t unit) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
  out += buffer;
}

}  // namespace

std::string json_quote(std::string_view utf8) {
  const std::string text = to_valid_utf8(utf8);
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      switch (lead) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (lead < 0x20 || lead == 0x7F) {
            append_escape(out, lead);
          } else {
            out += static_cast<char>(lead);
          }
      }
      ++i;
      continue;
    }
    // The text is valid UTF-8 here, so the lead byte tells the length.
    const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    uint32_t code = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    if (code >= 0x10000) {
      code -= 0x10000;
      append_escape(out, 0xD800 + (code >> 10));
      append_escape(out, 0xDC00 + (code & 0x3FF));
    } else {
      // U+2028 and U+2029 end lines in script text; escaping every non-ASCII character covers them too.
      append_escape(out, code);
    }
    i += len;
  }
  return out + "\"";
}

}  // namespace tarvel
