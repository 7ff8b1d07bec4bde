// tarvel-serve PORT [--save-dir DIR]: answers the page table on http://127.0.0.1:PORT/ for browser tests and
// development. The bridge works as in the program, except that a saved file goes straight into DIR under its
// proposed name (no dialog; without DIR every save answers false) and commands are only printed.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include "core/answer.h"
#include "core/bridge.h"
#include "core/file_write.h"
#include "core/page_table.h"
#include "serve/http_server.h"

namespace {

class FolderBridgeHost : public tarvel::BridgeHost {
 public:
  explicit FolderBridgeHost(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool save_with_dialog(const std::string& safe_name, const tarvel::Upload& file) override {
    if (folder_.empty() || safe_name.empty()) return false;
    return tarvel::write_file_replacing(folder_ / safe_name, file.pieces);
  }
  void run_command(const std::string& id) override {
    std::lock_guard lock(output_);
    std::cout << "tarvel-serve: command " << id << std::endl;
  }

 private:
  std::filesystem::path folder_;
  std::mutex output_;
};

}  // namespace

int main(int argc, char** argv) {
  unsigned port = 0;
  const std::string arg = argc >= 2 ? argv[1] : "";
  const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), port);
  const bool save_dir_given = argc == 4 && std::string(argv[2]) == "--save-dir";
  if ((argc != 2 && !save_dir_given) || arg.empty() || error != std::errc() || end != arg.data() + arg.size() ||
      port == 0 || port > 65535) {
    std::cerr << "usage: tarvel-serve PORT [--save-dir DIR]\n";
    return 2;
  }
  const tarvel::PageTable& table = tarvel::builtin_page_table();
  tarvel::UploadTable uploads;
  FolderBridgeHost host(save_dir_given ? argv[3] : "");
  const auto answer = [&](const std::string& target) {
    const tarvel::Route route = tarvel::route_request(target);
    switch (route.kind) {
      case tarvel::Route::Kind::Static:
        return tarvel::answer_static(table, route.path);
      case tarvel::Route::Kind::Bridge:
        return tarvel::answer_bridge(route, uploads, host);
      case tarvel::Route::Kind::Incoming:
        break;  // the program offers files; the development server has none
    }
    return tarvel::not_found_answer();
  };
  std::cout << "tarvel-serve: http://127.0.0.1:" << port << "/" << std::endl;
  const std::string failure = tarvel::serve::serve_forever(static_cast<uint16_t>(port), answer);
  std::cerr << "tarvel-serve: cannot listen on 127.0.0.1:" << port << ": " << failure << "\n";
  return 1;
}
