/*
 * Runs the program as one GtkApplication: the first launch builds a window whose web view loads
 * the internal scheme, and later launches are forwarded to that instance and passed to the
 * controller. build_window installs the scheme on a fresh web context, then creates the platform,
 * controller and command handler in that order, since each takes references to the ones before it
 * and the signal handlers use them without null checks. Bridge and incoming requests run on scheme
 * worker threads through answer_dynamic. Bridge calls that need the window, save dialogs and
 * commands, go back to the main thread with run_on_main. Every menu item activates the same
 * string-parameter action, whose value is the command name.
 */
#include "platform/gtk/gtk_shell_app.h"

#include <filesystem>
#include <future>
#include <iostream>

#include "core/file_arguments.h"
#include "core/file_write.h"
#include "core/incoming.h"
#include "core/page_script.h"
#include "core/page_table.h"
#include "core/site.h"

namespace tarvel::gtk {
namespace {

// kWidth and kHeight are the default size, and kMinWidth and kMinHeight become the window's size
// request, which bounds how small it can be made.
constexpr int kWidth = 1320;
constexpr int kHeight = 900;
constexpr int kMinWidth = 380;
constexpr int kMinHeight = 500;
// The pages' own background (--bg), so nothing white flashes while a page loads.
constexpr GdkRGBA kBackground{15 / 255.0f, 23 / 255.0f, 41 / 255.0f, 1.0f};
// The provider is added for the whole display, but the selectors match only windows with the
// tarvel-main class that build_window adds.
constexpr const char* kWindowCss =
    "window.tarvel-main { background-color: #0f1729; }"
    "window.tarvel-main menubar { background-color: #0f1729; color: #cbd5e1; }";

// GTK writes a menu's access key with '_' where the menu table uses '&'.
std::string mnemonic_label(std::string_view label) {
  // Every '&' is replaced, so "&File" becomes "_File"; other characters are copied unchanged.
  std::string out(label);
  for (char& ch : out) {
    if (ch == '&') ch = '_';
  }
  return out;
}

// GTK's spelling of the shortcuts the menu shows.
const char* accelerator_for(CommandId id) {
  // Only these three commands get a key; nullptr makes build_menu register no accelerator.
  switch (id) {
    case CommandId::Open:
      return "<Control>o";
    case CommandId::Home:
      return "<Control><Shift>h";
    case CommandId::FullScreen:
      return "F11";
    default:
      return nullptr;
  }
}

// Runs `task` on the main thread; callable from any thread.
void run_on_main(std::function<void()> task) {
  // The task goes to the heap because the C callback takes only a pointer; the callback takes it
  // back into a unique_ptr, so it runs once on the default main context and is then deleted.
  g_idle_add_once(
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
        (*run)();
      },
      new std::function<void()>(std::move(task)));
}

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  return args;
}

std::string app_folder(const char* base) { return (std::filesystem::path(base) / kApplicationId).string(); }

void fail_start(const std::string& reason) { std::cerr << kProductName << " could not start: " << reason << "\n"; }

}  // namespace

GtkShellApp::GtkShellApp()
    : scheme_(builtin_page_table(), [this](const Route& route) { return answer_dynamic(route); }) {}

Answer GtkShellApp::answer_dynamic(const Route& route) {
  if (route.kind == Route::Kind::Incoming) return answer_incoming(route, state_.served_files);
  return answer_bridge(route, state_.uploads, *this);
}

bool GtkShellApp::save_with_dialog(const std::string& safe_name, const Upload& file) {
  std::vector<Platform::SaveFilter> filters;
  const std::string extension = save_name_extension(safe_name);
  // The file's extension, when it has one, gives the first filter, and "All files" always follows;
  // extension "docx" yields the patterns "*.docx" then "*".
  if (!extension.empty()) filters.push_back({save_filter_label(extension), "*." + extension});
  filters.push_back({"All files", "*"});
  // The dialog lives on the main thread; this worker waits for the person's answer.
  auto choice = std::make_shared<std::promise<std::optional<std::string>>>();
  // The promise is held in a shared_ptr so the main-thread lambda and the dialog's callback can
  // each keep it alive after this frame.
  std::future<std::optional<std::string>> chosen = choice->get_future();
  run_on_main([this, safe_name, filters, choice] {
    // With no window there is no dialog to show, so the worker gets nullopt and the save reports
    // false.
    if (!platform_) {
      choice->set_value(std::nullopt);
      return;
    }
    platform_->show_save_dialog(safe_name, filters,
                                [choice](std::optional<std::string> path) { choice->set_value(std::move(path)); });
  });
  const std::optional<std::string> path = chosen.get();
  // True only when a path was chosen and the pieces were written; a cancelled dialog returns false
  // and writes nothing.
  return path && write_file_replacing(*path, file.pieces);
}

void GtkShellApp::run_command(const std::string& id) {
  // Commands act on the window, so they run on the main thread; before build_window commands_ is
  // null and the command is dropped.
  run_on_main([this, id] {
    if (commands_) commands_->dispatch(id);
  });
}

int GtkShellApp::run(int argc, char** argv) {
  // The window's class (WM_CLASS on X11) and the Wayland app id are the application id, the name of the
  // installed desktop entry, so the desktop shows the window under that entry's name and icon.
  g_set_prgname(std::string(kApplicationId).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  // With HANDLES_COMMAND_LINE, the primary instance's command-line signal receives each launch's
  // arguments, including those forwarded from later processes.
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
  // Registering decides whether this process is the primary instance; when another one already
  // runs, g_application_run forwards the arguments to it and returns.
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
  // A controller exists only after the first launch built the window, so its presence marks a
  // forwarded launch; that process's working directory is passed on, or "/" when GLib reports
  // none.
  if (shell->controller_) {
    const char* cwd = g_application_command_line_get_cwd(command_line);
    shell->controller_->on_second_launch(args, cwd ? cwd : "/");
    return 0;
  }
  shell->build_window(collect_file_arguments(args, std::filesystem::current_path()));
  return 0;
}

void GtkShellApp::build_window(const std::vector<std::string>& command_line_files) {
  // The scheme is installed before any view uses this context, so the first page load already
  // reaches the handler.
  context_ = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new());
  scheme_.install(context_.get());
  // Web data and cache are kept in per-user folders named by the application id.
  session_ = GObjectRef<WebKitNetworkSession>::adopt(webkit_network_session_new(
      app_folder(g_get_user_data_dir()).c_str(), app_folder(g_get_user_cache_dir()).c_str()));

  auto content = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string page_script_text(page_script());
  WebKitUserScript* script = webkit_user_script_new(page_script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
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
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);

  // Order matters: the controller takes the platform and the command handler takes both, by
  // reference. The menu and the signals come after them because their handlers dereference
  // commands_ and controller_ without checks.
  platform_ = std::make_unique<GtkPlatform>(GTK_WINDOW(window), view);
  controller_ = std::make_unique<ShellController>(state_, *platform_);
  commands_ = std::make_unique<CommandHandler>(state_, *platform_, *controller_);
  build_menu();
  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShellApp::on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShellApp::on_load_changed), this);
  g_signal_connect(window, "close-request", G_CALLBACK(&GtkShellApp::on_close_request), this);

  // The stored zoom is applied before the controller gets the command-line files.
  platform_->set_zoom(state_.zoom_level.get());
  controller_->on_window_built(command_line_files);
}

void GtkShellApp::build_menu() {
  // One action named "cmd" takes the command name as a string parameter, so each menu item targets
  // it and a new command needs no new action.
  GSimpleAction* action = g_simple_action_new("cmd", G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
                     static_cast<GtkShellApp*>(self)->commands_->dispatch(g_variant_get_string(parameter, nullptr));
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(action));
  g_object_unref(action);

  auto bar = GObjectRef<GMenu>::adopt(g_menu_new());
  for (const Menu& menu : application_menu()) {
    auto submenu = GObjectRef<GMenu>::adopt(g_menu_new());
    auto section = GObjectRef<GMenu>::adopt(g_menu_new());
    for (const MenuItem& item : menu.items) {
      // An item without a command is a separator: the section built so far is closed and a new one
      // is started, so A, separator, B gives two sections.
      if (!item.command) {
        g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
        section = GObjectRef<GMenu>::adopt(g_menu_new());
        continue;
      }
      const std::string name(command_name(*item.command));
      // The detailed name carries the target: a command named "open" gives "app.cmd::open", which
      // activates cmd with the string "open".
      const std::string detailed = "app.cmd::" + name;
      g_menu_append(section.get(), std::string(item.label).c_str(), detailed.c_str());
      // Registered accelerators take the key before the page does, so a shortcut never runs twice.
      if (const char* accel = accelerator_for(*item.command)) {
        const char* accels[] = {accel, nullptr};
        gtk_application_set_accels_for_action(app_.get(), detailed.c_str(), accels);
      }
    }
    // The last section is appended after the loop, even when it is empty because the menu ended on
    // a separator.
    g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
    g_menu_append_submenu(bar.get(), mnemonic_label(menu.title).c_str(), G_MENU_MODEL(submenu.get()));
  }
  gtk_application_set_menubar(app_.get(), G_MENU_MODEL(bar.get()));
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
  // New-window requests never open a second view: the controller gets the address and WebKit's own
  // window is refused.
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

void GtkShellApp::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Which page the window shows, for whoever reads the program's output (a developer, a test).
  const char* uri = webkit_web_view_get_uri(view);
  std::cerr << "tarvel: showing " << (uri ? uri : "") << "\n";
  static_cast<GtkShellApp*>(self)->controller_->on_page_loaded();
}

gboolean GtkShellApp::on_close_request(GtkWindow*, gpointer self) {
  // GTK closes the window when this handler returns FALSE, so the controller's true becomes FALSE,
  // and its false keeps the window open.
  return static_cast<GtkShellApp*>(self)->controller_->on_close_requested() ? FALSE : TRUE;
}

}  // namespace tarvel::gtk
