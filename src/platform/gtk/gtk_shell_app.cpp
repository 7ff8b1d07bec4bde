#include "platform/gtk/gtk_shell_app.h"

#include <filesystem>
#include <iostream>

#include "core/file_arguments.h"
#include "core/page_table.h"
#include "core/site.h"

namespace tarvel::gtk {
namespace {

constexpr int kWidth = 1320;
constexpr int kHeight = 900;
constexpr int kMinWidth = 380;
constexpr int kMinHeight = 500;
// The pages' own background (--bg), so nothing white flashes while a page loads.
constexpr GdkRGBA kBackground{15 / 255.0f, 23 / 255.0f, 41 / 255.0f, 1.0f};
constexpr const char* kWindowCss = "window.tarvel-main { background-color: #0f1729; }";

// Runs at the start of every document in every frame.
constexpr const char* kPageScript = "window.__zqShell = 'gtk';";

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  return args;
}

std::string app_folder(const char* base) { return (std::filesystem::path(base) / kApplicationId).string(); }

void fail_start(const std::string& reason) { std::cerr << kProductName << " could not start: " << reason << "\n"; }

// The road of files into the pages is not open yet: report each file that would be offered.
void report_offered_files(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) std::cerr << "tarvel: incoming file " << path << "\n";
}

}  // namespace

GtkShellApp::GtkShellApp() : scheme_(builtin_page_table(), [](const Route&) { return not_found_answer(); }) {}

int GtkShellApp::run(int argc, char** argv) {
  app_ = GObjectRef<GtkApplication>::adopt(
      gtk_application_new(std::string(kApplicationId).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(app_.get(), "command-line", G_CALLBACK(&GtkShellApp::on_command_line), this);

  // Registering starts GTK up, which would end the process with a message of its own when there is no
  // display; check first so the failure is reported as the program's.
  if (!gtk_init_check()) {
    fail_start("cannot open the display");
    return 1;
  }
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) {
    fail_start(error->message);
    g_error_free(error);
    return 1;
  }
  return g_application_run(G_APPLICATION(app_.get()), argc, argv);
}

int GtkShellApp::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto* shell = static_cast<GtkShellApp*>(self);
  const std::vector<std::string> args = arguments_of(command_line);
  if (shell->controller_) {
    const char* cwd = g_application_command_line_get_cwd(command_line);
    shell->controller_->on_second_launch(args, cwd ? cwd : "/");
    return 0;
  }
  shell->build_window(collect_file_arguments(args, std::filesystem::current_path()));
  return 0;
}

void GtkShellApp::build_window(const std::vector<std::string>& command_line_files) {
  context_ = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new());
  scheme_.install(context_.get());
  session_ = GObjectRef<WebKitNetworkSession>::adopt(webkit_network_session_new(
      app_folder(g_get_user_data_dir()).c_str(), app_folder(g_get_user_cache_dir()).c_str()));

  auto content = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session",
                                            session_.get(), "user-content-manager", content.get(), nullptr));
  webkit_web_view_set_background_color(view, &kBackground);
  // Pages' console messages go to standard output, where a developer or a test can read them.
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);

  GtkWidget* window = gtk_application_window_new(app_.get());
  gtk_window_set_title(GTK_WINDOW(window), std::string(kProductName).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_widget_set_size_request(window, kMinWidth, kMinHeight);
  gtk_widget_add_css_class(window, "tarvel-main");
  auto css = GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), kWindowCss, -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(window), GTK_STYLE_PROVIDER(css.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));

  platform_ = std::make_unique<GtkPlatform>(GTK_WINDOW(window), view);
  controller_ = std::make_unique<ShellController>(state_, *platform_, &report_offered_files);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShellApp::on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShellApp::on_load_changed), this);
  g_signal_connect(window, "close-request", G_CALLBACK(&GtkShellApp::on_close_request), this);

  controller_->on_window_built(command_line_files);
  platform_->set_zoom(state_.zoom_level.get());
  platform_->navigate(kStartPage);
}

gboolean GtkShellApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self) {
  auto* shell = static_cast<GtkShellApp*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses follow the web view's own handling, downloads included
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    shell->controller_->on_new_window(url);
    webkit_policy_decision_ignore(decision);
  } else if (shell->controller_->on_navigation(url)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void GtkShellApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkShellApp*>(self)->controller_->on_page_loaded();
}

gboolean GtkShellApp::on_close_request(GtkWindow*, gpointer self) {
  return static_cast<GtkShellApp*>(self)->controller_->on_close_requested() ? FALSE : TRUE;
}

}  // namespace tarvel::gtk
