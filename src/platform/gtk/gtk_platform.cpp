/*
 * Carries out the Platform operations on one GTK window and its WebKit web view. Both are held
 * through weak pointers that GObject clears when the objects are finalized. Each operation
 * therefore checks its pointer first and does nothing once the widget is gone. Asynchronous work
 * (one-load scripts, file dialogs, timers) keeps its C++ state on the heap and frees it in the
 * callback that finishes it.
 */
#include "platform/gtk/gtk_platform.h"

#include <iostream>
#include <memory>

#include "core/content_types.h"
#include "core/json_text.h"

namespace tarvel::gtk {

GtkPlatform::GtkPlatform(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  // The weak pointers make GObject null window_ and view_ instead of leaving them dangling.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

GtkPlatform::~GtkPlatform() {
  // Only still-live objects have a weak pointer to remove; a cleared pointer has already been
  // dropped by GObject.
  if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void GtkPlatform::navigate_impl(const std::string& url) {
  if (view_) webkit_web_view_load_uri(view_, url.c_str());
}

namespace {

// A script added for one load: it runs only in the top document at `url`, and leaves the web view once
// that load has finished, so a reload or a later visit of the page does not run it again.
struct OneLoadScript {
  WebKitUserContentManager* content;
  WebKitUserScript* script;
};

void forget_after_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Earlier load stages are ignored; the script must stay registered until the load has finished.
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* once = static_cast<OneLoadScript*>(data);
  // Disconnects every handler on the view registered with this data pointer, so the callback
  // cannot run again for the freed struct.
  g_signal_handlers_disconnect_by_data(view, once);
  webkit_user_content_manager_remove_script(once->content, once->script);
  webkit_user_script_unref(once->script);
  delete once;
}

}  // namespace

void GtkPlatform::navigate_with_script_impl(const std::string& url, const std::string& script) {
  if (!view_) return;
  // The guard limits the script to the top frame and to a page whose location.href equals the
  // requested url exactly. A redirect or a differently written address leaves it unrun.
  const std::string guarded = "if (window.top === window && location.href === " + json_quote(url) + ") " + script + ";";
  // Owned until forget_after_load sees the view's next finished load, which also releases the
  // script reference from webkit_user_script_new.
  auto* once = new OneLoadScript{
      webkit_web_view_get_user_content_manager(view_),
      webkit_user_script_new(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
  webkit_user_content_manager_add_script(once->content, once->script);
  g_signal_connect(view_, "load-changed", G_CALLBACK(forget_after_load), once);
  webkit_web_view_load_uri(view_, url.c_str());
}

void GtkPlatform::evaluate_script_impl(const std::string& script) {
  if (!view_) return;
  // Without a callback, the script's result and any error are dropped.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkPlatform::show_window_impl() {
  // Presenting only a hidden window makes repeated calls, from the start timer and every page
  // load, harmless once it is shown.
  if (window_ && !gtk_widget_get_visible(GTK_WIDGET(window_))) gtk_window_present(window_);
}

void GtkPlatform::bring_forward_impl() {
  if (!window_) return;
  gtk_window_unminimize(window_);
  gtk_widget_set_visible(GTK_WIDGET(window_), TRUE);
  gtk_window_present(window_);
}

void GtkPlatform::destroy_window_impl() {
  if (window_) gtk_window_destroy(window_);
}

void GtkPlatform::set_zoom_impl(double level) {
  if (view_) webkit_web_view_set_zoom_level(view_, level);
}

void GtkPlatform::open_external_impl(const std::string& url) {
  // The launch is asynchronous; a failure is only logged in the completion callback and never
  // reaches the caller.
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          // A false return from the finish call sets error, which is printed and freed here.
          std::cerr << "tarvel: no program opened the address: " << error->message << "\n";
          g_error_free(error);
        }
      },
      nullptr);
}

void GtkPlatform::request_close_impl() {
  if (window_) gtk_window_close(window_);
}

bool GtkPlatform::is_fullscreen_impl() { return window_ && gtk_window_is_fullscreen(window_); }

void GtkPlatform::set_fullscreen_impl(bool on) {
  if (!window_) return;
  if (on) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
}

namespace {

GtkFileFilter* make_filter(const char* label, const std::vector<std::string>& patterns) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, label);
  for (const std::string& pattern : patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
  return filter;
}

// File names match their patterns whatever the case of their extension ("*.docx" finds "REPORT.DOCX").
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char ch : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(ch));
    const char upper = static_cast<char>(g_ascii_toupper(ch));
    if (lower == upper) {
      pattern += ch;
    } else {
      // Each letter becomes a bracket pair, so "docx" gives "*.[dD][oO][cC][xX]"; characters with
      // no case stay as they are, so "mp3" gives "*.[mM][pP]3".
      pattern += std::string("[") + lower + upper + "]";
    }
  }
  return pattern;
}

// Runs `done` with the dialog's response, then lets the dialog go.
template <typename Done>
void run_file_dialog(GtkFileChooserNative* dialog, Done done) {
  // The callable goes to the heap because the signal carries only one pointer; the response
  // handler takes it back into a unique_ptr and frees it.
  auto* owned = new Done(std::move(done));
  // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, int response, gpointer data) {
                     std::unique_ptr<Done> finish(static_cast<Done*>(data));
                     (*finish)(GTK_FILE_CHOOSER(native), response == GTK_RESPONSE_ACCEPT);
                     // Drops the reference returned by gtk_file_chooser_native_new, so each dialog
                     // lives until its first response.
                     g_object_unref(native);
                   }),
                   owned);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void GtkPlatform::show_open_dialog_impl(std::function<void(const std::vector<std::string>&)> chosen) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, window_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
  std::vector<std::string> suite_patterns;
  for (const std::string_view ext : openable_extensions()) suite_patterns.push_back(any_case_pattern(ext));
  GtkFileFilter* suite = make_filter("Files Tarvel opens", suite_patterns);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), suite);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter("ZQ Universal pages", {any_case_pattern("zqu")}));
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter("All files", {"*"}));
  // The suite filter is selected at start; the universal-pages and all-files filters stay in the
  // list.
  gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), suite);
  run_file_dialog(dialog, [chosen = std::move(chosen)](GtkFileChooser* chooser, bool accepted) {
    if (!accepted) return;
    std::vector<std::string> paths;
    // The list model and each item taken from it come with a reference, each dropped below.
    GListModel* files = gtk_file_chooser_get_files(chooser);
    for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
      auto* file = G_FILE(g_list_model_get_item(files, i));
      if (char* path = g_file_get_path(file)) {  // entries that are not local files are skipped
        paths.emplace_back(path);
        g_free(path);
      }
      g_object_unref(file);
    }
    g_object_unref(files);
    chosen(paths);
  });
}

void GtkPlatform::show_save_dialog_impl(const std::string& proposed_name, const std::vector<SaveFilter>& filters,
                                        std::function<void(std::optional<std::string>)> chosen) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // When the system names no Documents folder, the dialog keeps its own starting folder.
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
    GFile* folder = g_file_new_for_path(documents);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder, nullptr);
    g_object_unref(folder);
  }
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), proposed_name.c_str());
  for (const SaveFilter& filter : filters) {
    // Each filter carries the single pattern given with its label.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_filter(filter.label.c_str(), {filter.pattern}));
  }
  run_file_dialog(dialog, [chosen = std::move(chosen)](GtkFileChooser* chooser, bool accepted) {
    std::optional<std::string> path;
    if (accepted) {
      if (GFile* file = gtk_file_chooser_get_file(chooser)) {
        if (char* local = g_file_get_path(file)) {
          path = local;
          g_free(local);
        }
        g_object_unref(file);
      }
    }
    // chosen runs on every response, with nothing for a cancel or for a choice that has no local
    // path.
    chosen(path);
  });
}

void GtkPlatform::show_message_impl(const std::string& title, const std::string& text) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* box =
      gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  // Any response, including the OK button, destroys the box.
  g_signal_connect(box, "response", G_CALLBACK(gtk_window_destroy), nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_present(GTK_WINDOW(box));
}

void GtkPlatform::run_after_impl(std::chrono::milliseconds delay, std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  // The task runs once on the main context and the timeout needs no removal; the heap copy is
  // deleted right after it runs.
  g_timeout_add_once(
      static_cast<guint>(delay.count()),
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
        (*run)();
      },
      owned);
}

}  // namespace tarvel::gtk
