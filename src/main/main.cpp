// Tarvel: one window whose web view shows the suite's pages, served from the page table built into the
// program.

#include "platform/gtk/gtk_shell_app.h"

int main(int argc, char** argv) {
  tarvel::gtk::GtkShellApp app;
  return app.run(argc, argv);
}
