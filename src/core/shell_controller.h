#pragma once
// The shell's behaviour between the platform's events and the pages: the first load, the close flow, second
// launches, the navigation and new-window decisions, and the road of files into the suite. It knows no
// toolkit; the platform layer forwards its events here and carries out what comes back.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/incoming.h"
#include "core/navigation.h"
#include "core/platform.h"
#include "core/shell_state.h"

namespace tarvel {

inline constexpr std::chrono::milliseconds kShowWindowAfter{3000};
inline constexpr std::chrono::milliseconds kPendingFilesAfterLoad{150};
inline constexpr std::chrono::milliseconds kCloseAfterKeepSafe{600};
inline constexpr std::chrono::milliseconds kOpenListAfterOffer{400};

class ShellController {
 public:
  ShellController(ShellState& state, Platform& platform);

  // The window has been built, hidden: the web view goes to the home page, or with files on the command line
  // straight to the first file's list page; the window is shown after kShowWindowAfter even if no page ever
  // loads.
  void on_window_built(const std::vector<std::string>& command_line_files);
  // The top page finished loading.
  void on_page_loaded();
  // True when the close may go ahead; otherwise the page keeps its work safe and the window closes later.
  bool on_close_requested();
  // A later launch of the program passed its arguments here.
  void on_second_launch(const std::vector<std::string>& args, const std::filesystem::path& launch_dir);
  // Whether a top-level navigation may proceed; carries out what the rules say besides.
  bool on_navigation(std::string_view url);
  void on_new_window(std::string_view url);
  // Every road of files into the suite ends here: files wait until a page has loaded, then the pages get
  // the waiting list and the web view moves to the first file's editor.
  void accept_files(const std::vector<std::string>& paths);

 private:
  void carry_out(const NavigationVerdict& verdict);
  void offer_files(const std::vector<std::string>& paths);
  // Tells whoever reads the program's output which address each offered file got.
  void report(const std::vector<std::string>& paths, const IncomingOffer& offer);

  ShellState& state_;
  Platform& platform_;
};

}  // namespace tarvel
