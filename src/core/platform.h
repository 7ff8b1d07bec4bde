#pragma once
// What the shell needs from a windowing platform. Public calls are non-virtual and hold the shared policy
// (site addresses, logging); each platform implements the protected *_impl operations. Every call is made
// on the platform's main thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/site.h"

namespace tarvel {

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Moves the web view to a path of the internal site, such as "sheets/index.html".
  void navigate(std::string_view site_path) { navigate_impl(std::string(kSiteBase) + std::string(site_path)); }
  // Moves the web view to a path of the internal site and runs `script` in the page that loads there before
  // the page's own scripts, for that one load.
  void navigate_with_script(std::string_view site_path, std::string_view script) {
    navigate_with_script_impl(std::string(kSiteBase) + std::string(site_path), std::string(script));
  }
  // Runs script in the top page; no result is awaited.
  void evaluate_script(std::string_view script) { evaluate_script_impl(std::string(script)); }
  void show_window() { show_window_impl(); }
  // Unminimises, shows and focuses the window, in that order.
  void bring_forward() { bring_forward_impl(); }
  void destroy_window() { destroy_window_impl(); }
  void set_zoom(double level) { set_zoom_impl(level); }
  // Hands an address to the system's default program (browser, mail program).
  void open_external(std::string_view url) { open_external_impl(std::string(url)); }
  // Asks the window to close, as its close button does.
  void request_close() { request_close_impl(); }
  bool is_fullscreen() { return is_fullscreen_impl(); }
  void set_fullscreen(bool on) { set_fullscreen_impl(on); }
  // The Open dialog for the kinds the suite opens; `chosen` receives the local paths, not called on cancel.
  void show_open_dialog(std::function<void(const std::vector<std::string>&)> chosen) {
    show_open_dialog_impl(std::move(chosen));
  }
  // The Save dialog for a proposed name, starting in the Documents folder; `chosen` receives the path, or
  // nothing when the person cancelled.
  struct SaveFilter {
    std::string label;
    std::string pattern;
  };
  void show_save_dialog(const std::string& proposed_name, const std::vector<SaveFilter>& filters,
                        std::function<void(std::optional<std::string>)> chosen) {
    show_save_dialog_impl(proposed_name, filters, std::move(chosen));
  }
  // A message box with an OK button, modal to the window.
  void show_message(const std::string& title, const std::string& text) { show_message_impl(title, text); }
  // Runs `task` on the main thread after `delay`, without blocking it meanwhile.
  void run_after(std::chrono::milliseconds delay, std::function<void()> task) {
    run_after_impl(delay, std::move(task));
  }

 protected:
  virtual void navigate_impl(const std::string& url) = 0;
  virtual void navigate_with_script_impl(const std::string& url, const std::string& script) = 0;
  virtual void evaluate_script_impl(const std::string& script) = 0;
  virtual void show_window_impl() = 0;
  virtual void bring_forward_impl() = 0;
  virtual void destroy_window_impl() = 0;
  virtual void set_zoom_impl(double level) = 0;
  virtual void open_external_impl(const std::string& url) = 0;
  virtual void request_close_impl() = 0;
  virtual bool is_fullscreen_impl() = 0;
  virtual void set_fullscreen_impl(bool on) = 0;
  virtual void show_open_dialog_impl(std::function<void(const std::vector<std::string>&)> chosen) = 0;
  virtual void show_save_dialog_impl(const std::string& proposed_name, const std::vector<SaveFilter>& filters,
                                     std::function<void(std::optional<std::string>)> chosen) = 0;
  virtual void show_message_impl(const std::string& title, const std::string& text) = 0;
  virtual void run_after_impl(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace tarvel
