#pragma once
// The program on GTK 4 and WebKitGTK: one GtkApplication (which keeps a single instance per session and
// forwards later launches' arguments to it), one window, one web view on the internal site.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/commands.h"
#include "core/shell_controller.h"
#include "core/shell_state.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/scheme_handler.h"

namespace tarvel::gtk {

class GtkShellApp final : private BridgeHost {
 public:
  GtkShellApp();
  GtkShellApp(const GtkShellApp&) = delete;
  GtkShellApp& operator=(const GtkShellApp&) = delete;

  // Runs the program; returns the process exit status.
  int run(int argc, char** argv);

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_close_request(GtkWindow* window, gpointer self);

  void build_window(const std::vector<std::string>& command_line_files);
  void build_menu();
  Answer answer_dynamic(const Route& route);

  // Bridge calls, on their request's worker thread.
  bool save_with_dialog(const std::string& safe_name, const Upload& file) override;
  void run_command(const std::string& id) override;

  ShellState state_;
  SchemeHandler scheme_;
  GObjectRef<GtkApplication> app_;
  GObjectRef<WebKitWebContext> context_;
  GObjectRef<WebKitNetworkSession> session_;
  std::unique_ptr<GtkPlatform> platform_;
  std::unique_ptr<ShellController> controller_;
  std::unique_ptr<CommandHandler> commands_;
};

}  // namespace tarvel::gtk
