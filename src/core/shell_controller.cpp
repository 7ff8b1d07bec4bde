/*
 * Turns platform events into the shell's actions through the Platform interface and the shared
 * ShellState. Command-line files, second launches, local-file navigations and dialogs all funnel
 * into accept_files. It drops kinds the suite cannot open, parks the rest in pending_files until
 * the first page load, and otherwise offers them to the page at once. Closing happens in two
 * steps: the first request asks the page to keep its work safe, and a timer destroys the window
 * afterwards.
 */
#include "core/shell_controller.h"

#include <iostream>

#include "core/content_types.h"
#include "core/file_arguments.h"
#include "core/incoming.h"

namespace tarvel {

ShellController::ShellController(ShellState& state, Platform& platform) : state_(state), platform_(platform) {}

void ShellController::on_window_built(const std::vector<std::string>& command_line_files) {
  // Shown later as a fallback; on_page_loaded normally shows the window sooner.
  platform_.run_after(kShowWindowAfter, [this] { platform_.show_window(); });
  // Files named on the command line open at once: the web view starts at the first file's list page with
  // the waiting list already written, rather than showing the home page and moving on from it. No editor
  // is open yet, so nothing needs keeping safe first.
  const std::optional<IncomingOffer> offer = offer_incoming_files(state_.served_files, command_line_files);
  if (!offer) {
    platform_.navigate(kStartPage);
    return;
  }
  report(command_line_files, *offer);
  platform_.navigate_with_script(offer->target_page, offer->script);
}

void ShellController::on_page_loaded() {
  platform_.show_window();
  // Only the first load can return files: after it, queue_until_loaded refuses to queue, so later
  // loads get an empty list.
  std::vector<std::string> waiting = state_.pending_files.mark_loaded_and_take();
  if (waiting.empty()) return;
  // The files are moved into the task, and by then accept_files finds the pages loaded and offers
  // them directly.
  platform_.run_after(kPendingFilesAfterLoad, [this, files = std::move(waiting)] { accept_files(files); });
}

bool ShellController::on_close_requested() {
  if (state_.closing.load()) return true;
  platform_.evaluate_script(kKeepSafeScript);
  platform_.run_after(kCloseAfterKeepSafe, [this] {
    // Each close request before the timer fires schedules another timer. The exchange lets only
    // the first one to run destroy the window, and from then on on_close_requested lets closes
    // through.
    if (state_.closing.exchange(true)) return;  // an earlier round's timer already closed the window
    platform_.destroy_window();
  });
  return false;
}

void ShellController::on_second_launch(const std::vector<std::string>& args, const std::filesystem::path& launch_dir) {
  accept_files(collect_file_arguments(args, launch_dir));
  platform_.bring_forward();
}

bool ShellController::on_navigation(std::string_view url) {
  const NavigationVerdict verdict = decide_navigation(url);
  carry_out(verdict);
  // The side effect is carried out before the verdict is returned, even when the navigation itself
  // is blocked.
  return verdict.allow;
}

void ShellController::on_new_window(std::string_view url) { carry_out(decide_new_window(url)); }

void ShellController::carry_out(const NavigationVerdict& verdict) {
  switch (verdict.action) {
    case NavigationVerdict::Action::None:
      break;
    case NavigationVerdict::Action::OpenExternal:
      platform_.open_external(verdict.target);
      break;
    case NavigationVerdict::Action::OpenLocalFile:
      accept_files({verdict.target});
      break;
  }
}

void ShellController::accept_files(const std::vector<std::string>& paths) {
  std::vector<std::string> openable;
  for (const std::string& path : paths) {
    if (file_kind_for_extension(lower_extension(path))) openable.push_back(path);
  }
  if (openable.empty()) return;
  if (state_.pending_files.queue_until_loaded(openable)) return;
  offer_files(openable);
}

void ShellController::report(const std::vector<std::string>& paths, const IncomingOffer& offer) {
  size_t offered = 0;
  for (const std::string& path : paths) {
    // Pairs the nth openable path with the nth offered address, skipping the same unopenable kinds
    // accept_files drops and stopping once addresses run out.
    if (!file_kind_for_extension(lower_extension(path)) || offered >= offer.addresses.size()) continue;
    std::cerr << "tarvel: incoming file " << path << " offered as " << offer.addresses[offered++] << "\n";
  }
}

void ShellController::offer_files(const std::vector<std::string>& paths) {
  std::optional<IncomingOffer> offer = offer_incoming_files(state_.served_files, paths);
  if (!offer) return;
  report(paths, *offer);
  platform_.evaluate_script(offer->script);
  // The open-list script follows the offer script only after kOpenListAfterOffer, so the two never
  // arrive in the other order.
  platform_.run_after(kOpenListAfterOffer, [this, open = offer->open_list_script] { platform_.evaluate_script(open); });
}

}  // namespace tarvel
