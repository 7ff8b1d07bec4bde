/*
 * Checks how menu commands turn into platform calls. Each test builds a ShellState and a
 * FakePlatform, a ShellController over both, and a CommandHandler over all three. It then
 * dispatches command names and reads the platform's call log, its fake clock or the shared state.
 * Delayed work runs only when a test advances the fake clock, so timing can be checked to the
 * millisecond.
 */
#include "core/commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "fake_platform.h"

namespace tarvel {
namespace {

using std::chrono::milliseconds;
using testing::FakePlatform;

// Members are declared in the order they must be built: the controller refers to the state and the
// platform, and the handler refers to all three.
class Commands : public ::testing::Test {
 protected:
  ShellState state;
  FakePlatform platform;
  ShellController controller{state, platform};
  CommandHandler handler{state, platform, controller};
};

// Each menu command must survive a round trip through command_name and command_from_name, and must
// appear only once across all menus. Items without a command are skipped.
TEST_F(Commands, EveryMenuItemHasAKnownCommand) {
  std::set<std::string_view> seen;
  for (const Menu& menu : application_menu()) {
    for (const MenuItem& item : menu.items) {
      if (!item.command) continue;
      const std::string_view name = command_name(*item.command);
      EXPECT_EQ(command_from_name(name), item.command) << name;
      EXPECT_TRUE(seen.insert(name).second) << name << " twice in the menu";
    }
  }
  EXPECT_EQ(seen.size(), 15u);
  EXPECT_EQ(application_menu().size(), 4u);
  EXPECT_EQ(application_menu()[0].title, "&File");
  EXPECT_EQ(application_menu()[0].items[2].label, "Open…");
  EXPECT_EQ(application_menu()[0].items[2].shortcut, "Ctrl+O");
}

TEST_F(Commands, EachCommandDoesItsOneThing) {
  struct Case {
    const char* name;
    std::vector<std::string> calls;  // right away
  };
  // The kKeepSafeScript text is evaluated at once. The navigation that follows it waits on a
  // timer, so it does not appear in the immediate calls.
  const std::string keep_safe = "eval " + std::string(kKeepSafeScript);
  // Zoom steps are a factor of 1.1, logged with six decimals: zooming in gives 1.100000, and
  // zooming out gives 1/1.1 = 0.909091. Names match exactly, so "Open", an empty name and unknown
  // names make no call at all.
  const Case cases[] = {
      {"new", {"eval window.zqCommand && window.zqCommand(\"new\")"}},
      {"save", {"eval window.zqCommand && window.zqCommand(\"save\")"}},
      {"print", {"eval window.zqCommand && window.zqCommand(\"print\")"}},
      {"present", {"eval window.zqCommand && window.zqCommand(\"present\")"}},
      {"presenter", {"eval window.zqCommand && window.zqCommand(\"presenter\")"}},
      {"open", {"open dialog"}},
      {"home", {keep_safe}},
      {"newpage", {keep_safe}},
      {"exit", {"request close"}},
      {"reload", {"eval location.reload()"}},
      {"fullscreen", {"fullscreen on"}},
      {"zoomin", {"zoom 1.100000"}},
      {"zoomout", {"zoom 0.909091"}},
      {"zoom100", {"zoom 1.000000"}},
      {"about", {"message Tarvel"}},
      {"", {}},
      {"Open", {}},
      {"format-disk", {}},
  };
  // A fresh set of objects for each case keeps one command's calls and state out of the next
  // case's log.
  for (const Case& c : cases) {
    ShellState fresh_state;
    FakePlatform fresh;
    ShellController fresh_controller(fresh_state, fresh);
    CommandHandler fresh_handler(fresh_state, fresh, fresh_controller);
    fresh_handler.dispatch(c.name);
    EXPECT_EQ(fresh.calls, c.calls) << c.name;
  }
}

TEST_F(Commands, HomeAndNewPageNavigate350msAfterKeepingWorkSafe) {
  handler.dispatch("home");
  // The navigation is scheduled 350 ms after the kKeepSafeScript call. At 349 ms it has not
  // happened, and one more millisecond fires it.
  platform.advance(milliseconds(349));
  EXPECT_EQ(platform.count("navigate zqo://localhost/index.html"), 0u);
  platform.advance(milliseconds(1));
  EXPECT_EQ(platform.count("navigate zqo://localhost/index.html"), 1u);
  handler.dispatch("newpage");
  platform.advance(milliseconds(350));
  EXPECT_EQ(platform.count("navigate zqo://localhost/universal/index.html?new=1"), 1u);
}

TEST_F(Commands, ZoomStopsAtItsLimitsAndActualSizeIsExact) {
  // Each step multiplies by 1.1, so twelve steps would pass 3.0 (1.1^12 ≈ 3.14). The level is held
  // at 3.0, and the extra dispatches leave it there.
  for (int i = 0; i < 20; ++i) handler.dispatch("zoomin");
  EXPECT_DOUBLE_EQ(state.zoom_level.get(), 3.0);
  handler.dispatch("zoom100");
  EXPECT_DOUBLE_EQ(state.zoom_level.get(), 1.0);
  // After seven steps out the level is 1/1.1^7 ≈ 0.513, still above the 0.5 floor.
  for (int i = 0; i < 7; ++i) handler.dispatch("zoomout");
  EXPECT_GT(state.zoom_level.get(), 0.5);
  handler.dispatch("zoomout");  // 1 / 1.1^8 is below the limit
  EXPECT_DOUBLE_EQ(state.zoom_level.get(), 0.5);
  handler.dispatch("zoomout");
  EXPECT_DOUBLE_EQ(state.zoom_level.get(), 0.5);
  // The last zoom sent to the platform is the clamped floor, not 1/1.1^8 ≈ 0.467.
  EXPECT_EQ(platform.calls.back(), "zoom 0.500000");
}

TEST_F(Commands, FullScreenTogglesTheSameState) {
  // Two dispatches turn full screen on and then off again, through the same flag the fake platform
  // reports.
  handler.dispatch("fullscreen");
  EXPECT_TRUE(platform.fullscreen);
  handler.dispatch("fullscreen");
  EXPECT_FALSE(platform.fullscreen);
}

TEST_F(Commands, OpenDialogFilesTakeTheIncomingRoad) {
  const auto dir = std::filesystem::temp_directory_path() / "tarvel-open-dialog";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.docx") << "x";
  std::ofstream(dir / "b.pdf") << "x";
  std::ofstream(dir / "c.exe") << "x";
  controller.on_page_loaded();
  // The exe is dropped as unopenable, so the pdf becomes the second offered file and lives under
  // /incoming/2/.
  platform.open_dialog_answer = {(dir / "a.docx").string(), (dir / "c.exe").string(), (dir / "b.pdf").string()};
  handler.dispatch("open");
  // Advancing 400 ms lets any delayed step run before the log is read.
  platform.advance(milliseconds(400));
  // The documents list first: the first file chosen decides.
  EXPECT_NE(platform.calls.back().find("location.href = \"zqo://localhost/doc/index.html\""), std::string::npos);
  EXPECT_TRUE(state.served_files.local_path_of("/incoming/2/b.pdf"));
  std::filesystem::remove_all(dir);
}

TEST(About, TextNamesTheVersion) {
  EXPECT_EQ(about_text(),
            "Tarvel 1.0.26\n\nDocuments, spreadsheets, presentations and PDFs, together on one page (.zqu).\n"
            "Your files are kept only on this computer. Nothing is uploaded.");
}

}  // namespace
}  // namespace tarvel
