#pragma once
// The endpoints under "/__zq/" through which pages hand files to the shell and run its commands. Pages
// send a file in pieces ("part"), then ask for it to be saved ("save"); "cmd" runs a menu command.

#include <optional>
#include <string>
#include <string_view>

#include "core/answer.h"
#include "core/shell_state.h"

namespace tarvel {

inline constexpr size_t kMaxUploadIdLength = 64;

// What the bridge needs from the platform. Both run on the request's worker thread.
class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  // Asks where to save the upload under the proposed safe name and writes it there; false when the person
  // cancelled or the write failed.
  virtual bool save_with_dialog(const std::string& safe_name, const Upload& file) = 0;
  // Runs a menu command as if its menu item had been chosen.
  virtual void run_command(const std::string& id) = 0;
};

// The decoded value of a query parameter ('+' is a space); empty when it is missing.
std::string query_param(std::string_view raw_query, std::string_view name);

// URL-safe base64 ('-' and '_'), with or without '=' padding; nothing when the text is not valid.
std::optional<std::string> decode_url_base64(std::string_view text);

// A proposed file name with the characters no file system takes (\ / : * ? " < > |) and control
// characters replaced by '_'.
std::string safe_file_name(std::string_view name);

// The label of the Save dialog's own filter for a lower-cased extension; empty for no extension.
std::string save_filter_label(std::string_view extension);

// The extension of a file name for the Save dialog's filter: lower-cased, none for ".profile".
std::string save_name_extension(std::string_view name);

Answer answer_bridge(const Route& route, UploadTable& uploads, BridgeHost& host);

}  // namespace tarvel
