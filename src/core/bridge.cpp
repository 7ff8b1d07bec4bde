/*
 * Serves the page's bridge calls. answer_bridge dispatches on the decoded path to the part, save
 * and command handlers, which answer {"ok":true} or {"ok":false}; any other path gets the 404.
 * Upload pieces arrive base64url-encoded in the query and are appended to the UploadTable under
 * their id. A save asks the table for the upload and hands it to the BridgeHost with a name
 * cleaned by safe_file_name. The other helpers read query values and derive a save dialog's
 * extension and filter label from a name.
 */
#include "core/bridge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "core/content_types.h"
#include "core/percent.h"

namespace tarvel {
namespace {

Answer ok_answer(bool ok) { return json_answer(ok ? R"({"ok":true})" : R"({"ok":false})"); }

// This is the URL-safe alphabet: '-' and '_' stand for 62 and 63, and '+' and '/' are rejected.
int base64_value(char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '-') return 62;
  if (ch == '_') return 63;
  return -1;
}

Answer answer_part(std::string_view query, UploadTable& uploads) {
  const std::string id = query_param(query, "id");
  // The id is checked before d is decoded, so a bad id never costs a decode.
  if (id.empty() || id.size() > kMaxUploadIdLength) return ok_answer(false);
  const std::optional<std::string> piece = decode_url_base64(query_param(query, "d"));
  if (!piece) return ok_answer(false);
  // The answer follows whether the table accepted the piece.
  return ok_answer(uploads.append(id, std::move(*piece)));
}

Answer answer_save(std::string_view query, UploadTable& uploads, BridgeHost& host) {
  const std::optional<Upload> file = uploads.take(query_param(query, "id"));
  if (!file) return ok_answer(false);
  // The name is cleaned before the host sees it, and the answer reports the host's result.
  return ok_answer(host.save_with_dialog(safe_file_name(query_param(query, "name")), *file));
}

}  // namespace

// Returns the value of the first pair whose decoded name matches. For example, with
// "a=1&id=x%41&id=y", asking for "id" gives "xA". A missing name and a name without '=' both give
// an empty string.
std::string query_param(std::string_view raw_query, std::string_view name) {
  while (!raw_query.empty()) {
    const size_t amp = raw_query.find('&');
    const std::string_view pair = raw_query.substr(0, amp);
    const size_t eq = pair.find('=');
    if (query_value_decode(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? std::string() : query_value_decode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    raw_query.remove_prefix(amp + 1);
  }
  return {};
}

std::optional<std::string> decode_url_base64(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Four characters carry three bytes, so a leftover single character holds only 6 bits and cannot
  // make a byte. For example, "QUJDR" has length 5.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int count = 0;
  for (const char ch : text) {
    const int value = base64_value(ch);
    if (value < 0) return std::nullopt;
    // Bits build up six at a time, and a byte is emitted each time at least eight are pending. For
    // example, "QQ" gives bits 1040 and count 12, which emits (1040>>4)&0xFF = 65 ('A'); the 4
    // leftover bits are dropped unchecked.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::string safe_file_name(std::string_view name) {
  static constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  std::string out;
  // Repairing the UTF-8 first makes each 0xC2 pair below a whole character.
  const std::string text = to_valid_utf8(name);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const bool c1_control = byte == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                            static_cast<uint8_t>(text[i + 1]) <= 0x9F;
    // The whole two-byte C1 character becomes one '_', and its second byte is skipped.
    if (c1_control) {
      out.push_back('_');
      ++i;
    } else if (byte < 0x20 || byte == 0x7F || kForbidden.find(static_cast<char>(byte)) != std::string_view::npos) {
      out.push_back('_');
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

std::string save_name_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A name whose only dot is first, such as ".zqu", has no extension. For example, "a.tar.GZ"
  // gives "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return ext;
}

std::string save_filter_label(std::string_view extension) {
  using Label = std::pair<std::string_view, std::string_view>;
  static constexpr std::array kLabels = {
      Label{"docx", "Word document"},
      Label{"xlsx", "Excel workbook"},
      Label{"pptx", "PowerPoint presentation"},
      Label{"zqu", "ZQ Universal page"},
      Label{"pdf", "PDF"},
      Label{"csv", "CSV"},
      Label{"png", "PNG picture"},
      Label{"jpg", "JPEG picture"},
      Label{"jpeg", "JPEG picture"},
  };
  if (extension.empty()) return {};
  for (const auto& [ext, label] : kLabels) {
    if (ext == extension) return std::string(label);
  }
  // An unlisted extension is shown uppercased, so "md" becomes "MD file".
  std::string upper(extension);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return upper + " file";
}

Answer answer_bridge(const Route& route, UploadTable& uploads, BridgeHost& host) {
  if (route.path == "/__zq/part") return answer_part(route.raw_query, uploads);
  if (route.path == "/__zq/save") return answer_save(route.raw_query, uploads, host);
  if (route.path == "/__zq/cmd") {
    // The command runs whatever its text, and the call always answers true.
    host.run_command(query_param(route.raw_query, "c"));
    return ok_answer(true);
  }
  return not_found_answer();
}

}  // namespace tarvel
