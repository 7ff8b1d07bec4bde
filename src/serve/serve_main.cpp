// tarvel-serve PORT: answers the page table on http://127.0.0.1:PORT/ for browser tests and development.

#include <charconv>
#include <iostream>
#include <string>

#include "core/answer.h"
#include "core/page_table.h"
#include "serve/http_server.h"

int main(int argc, char** argv) {
  unsigned port = 0;
  const std::string arg = argc == 2 ? argv[1] : "";
  const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), port);
  if (arg.empty() || error != std::errc() || end != arg.data() + arg.size() || port == 0 || port > 65535) {
    std::cerr << "usage: tarvel-serve PORT\n";
    return 2;
  }
  const tarvel::PageTable& table = tarvel::builtin_page_table();
  const auto answer = [&table](const std::string& target) {
    const tarvel::Route route = tarvel::route_request(target);
    // The bridge and the offered files belong to the shell; the development server has neither.
    if (route.kind != tarvel::Route::Kind::Static) return tarvel::not_found_answer();
    return tarvel::answer_static(table, route.path);
  };
  std::cout << "tarvel-serve: http://127.0.0.1:" << port << "/" << std::endl;
  const std::string failure = tarvel::serve::serve_forever(static_cast<uint16_t>(port), answer);
  std::cerr << "tarvel-serve: cannot listen on 127.0.0.1:" << port << ": " << failure << "\n";
  return 1;
}
