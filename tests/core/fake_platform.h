/*
 * Stands in for the window platform in tests. It turns each request into a short text line in
 * calls and answers the open and save dialogs from its own fields. Delayed tasks queue on a clock
 * that only advance moves. Tests dispatch work, call advance to run the timers that are due in
 * time order, and then compare calls or count matching lines.
 */
#pragma once
// A platform that records what the shell asked of the window; timers wait until the test moves the clock.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/platform.h"

namespace tarvel::testing {

class FakePlatform : public Platform {
 public:
  std::vector<std::string> calls;
  bool fullscreen = false;
  std::vector<std::string> open_dialog_answer;  // paths the Open dialog returns; empty means cancelled

  // Runs every timer due by the new time, earliest first, and in queued order when times are
  // equal. Each task is moved out and erased before it runs, so a task may queue more timers. Any
  // of those that fall due by now_ also run within this same call.
  void advance(std::chrono::milliseconds by) {
    now_ += by;
    while (!timers_.empty() && timers_.begin()->first <= now_) {
      auto task = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      task();
    }
  }
  // Only exact matches of the whole line are counted.
  size_t count(const std::string& call) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

 protected:
  void navigate_impl(const std::string& url) override { calls.push_back("navigate " + url); }
  void navigate_with_script_impl(const std::string& url, const std::string& script) override {
    calls.push_back("navigate " + url + " with " + script);
  }
  void evaluate_script_impl(const std::string& script) override { calls.push_back("eval " + script); }
  void show_window_impl() override { calls.push_back("show"); }
  void bring_forward_impl() override { calls.push_back("bring forward"); }
  void destroy_window_impl() override { calls.push_back("destroy"); }
  void set_zoom_impl(double level) override { calls.push_back("zoom " + std::to_string(level)); }
  void open_external_impl(const std::string& url) override { calls.push_back("external " + url); }
  void request_close_impl() override { calls.push_back("request close"); }
  // The fullscreen field is also the answer to is_fullscreen, so a toggle reads back whatever was
  // last set.
  bool is_fullscreen_impl() override { return fullscreen; }
  void set_fullscreen_impl(bool on) override {
    fullscreen = on;
    calls.push_back(on ? "fullscreen on" : "fullscreen off");
  }
  void show_open_dialog_impl(std::function<void(const std::vector<std::string>&)> chosen) override {
    calls.push_back("open dialog");
    // Leaving the callback uncalled is how a cancelled dialog appears to the shell.
    if (!open_dialog_answer.empty()) chosen(open_dialog_answer);
  }
  void show_save_dialog_impl(const std::string& name, const std::vector<SaveFilter>&,
                             std::function<void(std::optional<std::string>)> chosen) override {
    calls.push_back("save dialog " + name);
    // Every save dialog is answered as cancelled, right after the request is logged.
    chosen(std::nullopt);
  }
  void show_message_impl(const std::string& title, const std::string&) override { calls.push_back("message " + title); }
  void run_after_impl(std::chrono::milliseconds delay, std::function<void()> task) override {
    // Queued tasks only wait here. None runs until advance reaches now_ plus the delay.
    timers_.emplace(now_ + delay, std::move(task));
  }

 private:
  std::chrono::milliseconds now_{0};
  // A multimap lets several tasks share one due time.
  std::multimap<std::chrono::milliseconds, std::function<void()>> timers_;
};

}  // namespace tarvel::testing
