#pragma once
// The application menu as data, and the one handler that runs its commands, whether chosen in the menu or
// sent by a page's keyboard shortcut through the bridge.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/shell_controller.h"
#include "core/shell_state.h"

namespace tarvel {

enum class CommandId {
  NewPage,
  New,
  Open,
  Home,
  Save,
  Print,
  Exit,
  FullScreen,
  Zoom100,
  ZoomIn,
  ZoomOut,
  Reload,
  Present,
  Presenter,
  About,
};

struct MenuItem {
  std::optional<CommandId> command;  // none for a separator
  std::string_view label;
  std::string_view shortcut;  // shown beside the label; the page script catches the keys themselves
};

struct Menu {
  std::string_view title;  // '&' marks the access key
  std::vector<MenuItem> items;
};

const std::vector<Menu>& application_menu();

// The command's id as pages and the menu name it ("open", "zoomin").
std::string_view command_name(CommandId id);
std::optional<CommandId> command_from_name(std::string_view name);

inline constexpr double kZoomStep = 1.1;
inline constexpr double kZoomMin = 0.5;
inline constexpr double kZoomMax = 3.0;
inline constexpr std::chrono::milliseconds kNavigateAfterKeepSafe{350};

std::string about_text();

class CommandHandler {
 public:
  CommandHandler(ShellState& state, Platform& platform, ShellController& controller);

  // Runs a command on the main thread; unknown names are ignored.
  void dispatch(std::string_view name);
  void run(CommandId id);

 private:
  void zoom(double (*compute)(double));
  void keep_safe_then_navigate(std::string site_path);

  ShellState& state_;
  Platform& platform_;
  ShellController& controller_;
};

}  // namespace tarvel
