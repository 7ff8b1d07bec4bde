/*
 * Builds the shell's menu as static data and turns command names into actions. kNames pairs each
 * CommandId with the name pages send, so dispatch looks a name up and hands the id to run, the
 * same switch a menu choice reaches. Some commands are passed back to the open page's script,
 * others act on the platform directly, and zoom changes go through the shared ShellState.
 */
#include "core/commands.h"

#include <algorithm>
#include <array>

#include "core/json_text.h"
#include "core/site.h"

namespace tarvel {
namespace {

using Name = std::pair<CommandId, std::string_view>;
// Holds each of the fifteen CommandId values once; both lookups below scan it from the start and
// take the first match, so a name or id must not appear twice.
constexpr std::array kNames = {
    Name{CommandId::NewPage, "newpage"}, Name{CommandId::New, "new"},
    Name{CommandId::Open, "open"},       Name{CommandId::Home, "home"},
    Name{CommandId::Save, "save"},       Name{CommandId::Print, "print"},
    Name{CommandId::Exit, "exit"},       Name{CommandId::FullScreen, "fullscreen"},
    Name{CommandId::Zoom100, "zoom100"}, Name{CommandId::ZoomIn, "zoomin"},
    Name{CommandId::ZoomOut, "zoomout"}, Name{CommandId::Reload, "reload"},
    Name{CommandId::Present, "present"}, Name{CommandId::Presenter, "presenter"},
    Name{CommandId::About, "about"},
};

MenuItem item(CommandId id, std::string_view label, std::string_view shortcut = {}) { return {id, label, shortcut}; }
// An item with no command is drawn as a separator, which is why its label and shortcut stay empty.
MenuItem separator() { return {std::nullopt, {}, {}}; }

}  // namespace

const std::vector<Menu>& application_menu() {
  // Built once on the first call and returned by reference after that; the labels are string
  // literals, so the views in it stay valid for the program's life.
  static const std::vector<Menu> menu = {
      {"&File",
       {item(CommandId::NewPage, "New Universal page"), item(CommandId::New, "New…"),
        item(CommandId::Open, "Open…", "Ctrl+O"), item(CommandId::Home, "All files", "Ctrl+Shift+H"), separator(),
        item(CommandId::Save, "Save"), item(CommandId::Print, "Print…"), separator(), item(CommandId::Exit, "Exit")}},
      {"&View",
       {item(CommandId::FullScreen, "Full screen", "F11"), item(CommandId::Zoom100, "Actual size"),
        item(CommandId::ZoomIn, "Zoom in"), item(CommandId::ZoomOut, "Zoom out"), separator(),
        item(CommandId::Reload, "Reload")}},
      {"&Slideshow",
       {item(CommandId::Present, "Play slideshow"), item(CommandId::Presenter, "Play in presenter view")}},
      {"&Help", {item(CommandId::About, "About Tarvel")}},
  };
  return menu;
}

std::string_view command_name(CommandId id) {
  for (const auto& [command, name] : kNames) {
    if (command == id) return name;
  }
  // Empty for a value missing from kNames.
  return {};
}

std::optional<CommandId> command_from_name(std::string_view name) {
  for (const auto& [command, text] : kNames) {
    if (text == name) return command;
  }
  // Matching is exact and case-sensitive: "ZoomIn" finds nothing, while "zoomin" finds
  // CommandId::ZoomIn.
  return std::nullopt;
}

std::string about_text() {
  return std::string(kProductName) + " " + std::string(kProductVersion) +
         "\n\nDocuments, spreadsheets, presentations and PDFs, together on one page (.zqu).\n"
         "Your files are kept only on this computer. Nothing is uploaded.";
}

CommandHandler::CommandHandler(ShellState& state, Platform& platform, ShellController& controller)
    : state_(state), platform_(platform), controller_(controller) {}

void CommandHandler::dispatch(std::string_view name) {
  if (const auto id = command_from_name(name)) run(*id);
}

void CommandHandler::run(CommandId id) {
  switch (id) {
    case CommandId::New:
    case CommandId::Save:
    case CommandId::Print:
    case CommandId::Present:
    case CommandId::Presenter:
      // These commands belong to the open page: the script calls window.zqCommand with the quoted
      // name, as in window.zqCommand("save"), and does nothing on a page that defines no such
      // function.
      platform_.evaluate_script("window.zqCommand && window.zqCommand(" + json_quote(command_name(id)) + ")");
      break;
    case CommandId::Open:
      // The dialog answers later through the callback, which passes the chosen paths to the
      // controller.
      platform_.show_open_dialog([this](const std::vector<std::string>& paths) { controller_.accept_files(paths); });
      break;
    case CommandId::Home:
      keep_safe_then_navigate(std::string(kStartPage));
      break;
    case CommandId::NewPage:
      keep_safe_then_navigate("universal/index.html?new=1");
      break;
    case CommandId::Exit:
      platform_.request_close();
      break;
    case CommandId::Reload:
      platform_.evaluate_script("location.reload()");
      break;
    case CommandId::FullScreen:
      // Toggles by reading the current state, so the same command both enters and leaves full
      // screen.
      platform_.set_fullscreen(!platform_.is_fullscreen());
      break;
    case CommandId::ZoomIn:
      // Each step multiplies by 1.1 and stops at 3.0: from 2.9 the next level would be 3.19, so it
      // becomes 3.0.
      zoom([](double level) { return std::min(level * kZoomStep, kZoomMax); });
      break;
    case CommandId::ZoomOut:
      // Division mirrors zooming in and stops at 0.5: from 0.52 the result 0.47 becomes 0.5.
      zoom([](double level) { return std::max(level / kZoomStep, kZoomMin); });
      break;
    case CommandId::Zoom100:
      zoom([](double) { return 1.0; });
      break;
    case CommandId::About:
      platform_.show_message(std::string(kProductName), about_text());
      break;
  }
}

void CommandHandler::zoom(double (*compute)(double)) {
  // The lambdas passed in capture nothing, which lets them convert to plain function pointers; the
  // resulting level reaches the web view through the callback that calls set_zoom.
  state_.zoom_level.update(compute, [this](double level) { platform_.set_zoom(level); });
}

void CommandHandler::keep_safe_then_navigate(std::string site_path) {
  // The page gets the keep-safe script first, and the navigation waits kNavigateAfterKeepSafe (350
  // ms) so that script has time to run before the page is left.
  platform_.evaluate_script(kKeepSafeScript);
  // The path is moved into the timer callback, but this handler is captured by pointer and must
  // still exist when the delay ends.
  platform_.run_after(kNavigateAfterKeepSafe, [this, path = std::move(site_path)] { platform_.navigate(path); });
}

}  // namespace tarvel
