// Tarvel: one window whose web view shows the suite's pages, served from the page table built into the
// program.

#include <iostream>
#include <string>
#include <vector>

#include "core/file_arguments.h"
#include "platform/gtk/gtk_shell_app.h"

int main(int argc, char** argv) {
  // Answered before any window or session bus is touched, so it works anywhere, also beside a running
  // instance.
  if (tarvel::asks_for_version(std::vector<std::string>(argv, argv + argc))) {
    std::cout << tarvel::version_line() << "\n";
    return 0;
  }
  tarvel::gtk::GtkShellApp app;
  return app.run(argc, argv);
}
