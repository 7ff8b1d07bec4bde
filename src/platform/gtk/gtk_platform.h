#pragma once
// The platform operations on a GTK 4 window holding a WebKitGTK web view.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/platform.h"

namespace tarvel::gtk {

class GtkPlatform final : public Platform {
 public:
  // Both pointers are cleared when GTK destroys the widgets, so a timer that fires late does nothing.
  GtkPlatform(GtkWindow* window, WebKitWebView* view);
  ~GtkPlatform() override;

 protected:
  void navigate_impl(const std::string& url) override;
  void navigate_with_script_impl(const std::string& url, const std::string& script) override;
  void evaluate_script_impl(const std::string& script) override;
  void show_window_impl() override;
  void bring_forward_impl() override;
  void destroy_window_impl() override;
  void set_zoom_impl(double level) override;
  void open_external_impl(const std::string& url) override;
  void request_close_impl() override;
  bool is_fullscreen_impl() override;
  void set_fullscreen_impl(bool on) override;
  void show_open_dialog_impl(std::function<void(const std::vector<std::string>&)> chosen) override;
  void show_save_dialog_impl(const std::string& proposed_name, const std::vector<SaveFilter>& filters,
                             std::function<void(std::optional<std::string>)> chosen) override;
  void show_message_impl(const std::string& title, const std::string& text) override;
  void run_after_impl(std::chrono::milliseconds delay, std::function<void()> task) override;

 private:
  GtkWindow* window_;    // owned by the application; destroyed through destroy_window
  WebKitWebView* view_;  // owned by the window
};

}  // namespace tarvel::gtk
