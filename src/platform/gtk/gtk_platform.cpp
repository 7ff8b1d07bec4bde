#include "platform/gtk/gtk_platform.h"

#include <iostream>
#include <memory>

namespace tarvel::gtk {

GtkPlatform::GtkPlatform(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

GtkPlatform::~GtkPlatform() {
  if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void GtkPlatform::navigate_impl(const std::string& url) {
  if (view_) webkit_web_view_load_uri(view_, url.c_str());
}

void GtkPlatform::evaluate_script_impl(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkPlatform::show_window_impl() {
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
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          std::cerr << "tarvel: no program opened the address: " << error->message << "\n";
          g_error_free(error);
        }
      },
      nullptr);
}

void GtkPlatform::run_after_impl(std::chrono::milliseconds delay, std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_timeout_add_once(
      static_cast<guint>(delay.count()),
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
        (*run)();
      },
      owned);
}

}  // namespace tarvel::gtk
