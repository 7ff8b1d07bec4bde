/*
 * Drives ShellController through a FakePlatform that records each platform call as a string and
 * runs timers on a virtual clock moved by advance. Each test works in a fresh temporary folder of
 * one-byte files and reads the offers out of the recorded calls. The cases cover when the window
 * shows and how files wait for the first page load before being offered. They also cover how
 * closing waits for a keep-safe script, and how navigation requests are allowed, refused or sent
 * outside.
 */
#include "core/shell_controller.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_platform.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::FakePlatform;

class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test so each test gets its own folder; TearDown removes it with all
    // its contents.
    dir = fs::temp_directory_path() /
          ("tarvel-controller-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    // report.doc is a kind the controller drops, as later tests show; the other files are
    // accepted.
    for (const char* name : {"a.docx", "b.xlsx", "c.pdf", "Notes.TXT", "Budget.xlsx", "report.doc"}) {
      std::ofstream(dir / name) << "x";
    }
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const char* name) const { return (dir / name).string(); }

  // The waiting lists the pages were given, one per offer.
  std::vector<std::string> offers() const {
    std::vector<std::string> lists;
    // Any recorded call mentioning this marker counts as a waiting list, whichever method sent it.
    for (const auto& call : platform.calls) {
      if (call.find("zq-office-incoming") != std::string::npos) lists.push_back(call);
    }
    return lists;
  }

  fs::path dir;
  ShellState state;
  FakePlatform platform;
  // Declared after state and platform, so both are built before the controller that takes them.
  ShellController controller{state, platform};
};

TEST_F(Controller, WindowAppearsAtFirstLoadOrAfterThreeSeconds) {
  controller.on_window_built({});
  // The fallback timer shows the window at exactly 3000 ms: nothing at 2999, one show at 3000.
  platform.advance(milliseconds(2999));
  EXPECT_EQ(platform.count("show"), 0u);
  platform.advance(milliseconds(1));
  EXPECT_EQ(platform.count("show"), 1u);

  FakePlatform quick;
  ShellState quick_state;
  ShellController quick_controller(quick_state, quick);
  quick_controller.on_window_built({});
  quick.advance(milliseconds(400));
  // A load at 400 ms shows the window at once and marks the pages loaded.
  quick_controller.on_page_loaded();
  EXPECT_EQ(quick.calls, (std::vector<std::string>{"navigate zqo://localhost/index.html", "show"}));
  EXPECT_TRUE(quick_state.pending_files.pages_loaded());
}

TEST_F(Controller, CommandLineFilesOpenTheFirstFilesListPageAtOnce) {
  controller.on_window_built({file("a.docx"), file("b.xlsx")});
  // No home page first: the web view starts at the documents list, which finds both files waiting.
  ASSERT_EQ(platform.calls.size(), 1u);
  ASSERT_EQ(offers().size(), 1u);
  const std::string start = offers()[0];
  // Files are numbered from 1 in the order given, and their names are strictly encoded, so the dot
  // shows as %2E.
  EXPECT_EQ(start.rfind("navigate zqo://localhost/doc/index.html with ", 0), 0u) << start;
  EXPECT_LT(start.find("/incoming/1/a%2Edocx"), start.find("/incoming/2/b%2Exlsx"));
  EXPECT_EQ(platform.count("navigate zqo://localhost/index.html"), 0u);

  // A second launch before that page has loaded waits for it, then its files follow 150 ms later.
  controller.accept_files({file("c.pdf")});
  // Still one offer, because c.pdf waits for the load.
  EXPECT_EQ(offers().size(), 1u);
  controller.on_page_loaded();
  platform.advance(milliseconds(149));
  EXPECT_EQ(offers().size(), 1u);
  platform.advance(milliseconds(1));
  // With the load at time t and the offer at t+150 ms, c.pdf gets number 3 because numbering
  // continues across launches.
  ASSERT_EQ(offers().size(), 2u);
  EXPECT_NE(offers()[1].find("/incoming/3/c%2Epdf"), std::string::npos);
  // A later load finds nothing waiting.
  controller.on_page_loaded();
  // The first load emptied the queue, so a second load offers nothing.
  platform.advance(milliseconds(1000));
  EXPECT_EQ(offers().size(), 2u);
}

TEST_F(Controller, WithoutFilesTheHomePageComesFirstAndLaterFilesFollowItsLoad) {
  controller.on_window_built({file("report.doc")});  // nothing the suite opens
  // With no usable files, the home page is loaded instead of the documents list.
  EXPECT_EQ(platform.calls, std::vector<std::string>{"navigate zqo://localhost/index.html"});
  controller.accept_files({file("a.docx"), file("b.xlsx")});  // a second launch before the page loaded
  EXPECT_TRUE(offers().empty());
  controller.on_page_loaded();
  platform.advance(milliseconds(149));
  EXPECT_TRUE(offers().empty());
  platform.advance(milliseconds(1));
  ASSERT_EQ(offers().size(), 1u);
  // One waiting list with the files in arrival order; the first file's editor takes them.
  const std::string list = offers()[0];
  EXPECT_LT(list.find("/incoming/1/a%2Edocx"), list.find("/incoming/2/b%2Exlsx"));
  const std::string open_list = "location.href = \"zqo://localhost/doc/index.html\"";
  // The list page opens 400 ms after the offer, so 550 ms after the load: nothing at 549, the
  // location change at 550.
  platform.advance(milliseconds(399));
  EXPECT_EQ(platform.calls.back().find(open_list), std::string::npos);
  platform.advance(milliseconds(1));
  EXPECT_NE(platform.calls.back().find(open_list), std::string::npos);
}

TEST_F(Controller, FilesAfterTheFirstLoadAreOfferedAtOnceAndOtherKindsDropped) {
  controller.on_page_loaded();
  // Neither report.doc nor the outside path is offered, so only the show from the load is
  // recorded.
  controller.accept_files({file("report.doc"), "/tmp/setup.exe"});
  EXPECT_TRUE(offers().empty());
  platform.advance(milliseconds(1000));
  EXPECT_EQ(platform.calls, std::vector<std::string>{"show"});  // nothing happened
  controller.accept_files({file("report.doc"), file("Notes.TXT")});
  ASSERT_EQ(offers().size(), 1u);
  // Notes.TXT is accepted despite its upper-case extension, while report.doc is left out of the
  // same list.
  EXPECT_NE(offers()[0].find("Notes%2ETXT"), std::string::npos);
  EXPECT_EQ(offers()[0].find("report"), std::string::npos);
}

TEST_F(Controller, CloseKeepsWorkSafeThenClosesAfter600ms) {
  // The first request is refused and only runs the keep-safe script; the window is destroyed 600
  // ms later.
  EXPECT_FALSE(controller.on_close_requested());
  EXPECT_EQ(platform.calls, std::vector<std::string>{"eval " + std::string(kKeepSafeScript)});
  platform.advance(milliseconds(300));
  // A second request during the wait starts another keep-safe round; whichever timer fires first closes.
  EXPECT_FALSE(controller.on_close_requested());
  // The second round, started at 300 ms, would end at 900. The first ends at 600, and destroy
  // fires then.
  platform.advance(milliseconds(299));
  EXPECT_EQ(platform.count("destroy"), 0u);
  platform.advance(milliseconds(1));
  EXPECT_EQ(platform.count("destroy"), 1u);
  EXPECT_TRUE(state.closing.load());
  EXPECT_TRUE(controller.on_close_requested());  // the destroy's own close goes through
  platform.advance(milliseconds(1000));
  // The second round's timer at 900 ms passes without a second destroy.
  EXPECT_EQ(platform.count("destroy"), 1u);
  EXPECT_EQ(platform.count("eval " + std::string(kKeepSafeScript)), 2u);
}

TEST_F(Controller, SecondLaunchOffersItsFilesAndBringsTheWindowForward) {
  controller.on_page_loaded();
  // The program name and the flag are skipped, Budget.xlsx is found relative to dir, and
  // gone.docx, which does not exist, is dropped.
  controller.on_second_launch({"tarvel", "--flag", "Budget.xlsx", "gone.docx"}, dir);
  ASSERT_EQ(offers().size(), 1u);
  EXPECT_NE(offers()[0].find("/incoming/1/Budget%2Exlsx"), std::string::npos);
  EXPECT_EQ(platform.calls.back(), "bring forward");
  // The served path keeps the plain file name and maps to the canonical local path.
  EXPECT_EQ(state.served_files.local_path_of("/incoming/1/Budget.xlsx"), fs::canonical(dir / "Budget.xlsx").string());

  controller.on_second_launch({"tarvel"}, dir);  // no files: only forward
  EXPECT_EQ(offers().size(), 1u);
  EXPECT_EQ(platform.count("bring forward"), 2u);
}

TEST_F(Controller, NavigationVerdictsAreCarriedOut) {
  controller.on_page_loaded();
  // Only the suite's own scheme is allowed. https is refused and handed to the external opener,
  // and ftp is refused with no external call.
  EXPECT_TRUE(controller.on_navigation("zqo://localhost/doc/index.html"));
  EXPECT_FALSE(controller.on_navigation("https://example.com/"));
  EXPECT_FALSE(controller.on_navigation("ftp://example.com/"));
  // A new window for the suite's own scheme makes no call, while mailto goes outside.
  controller.on_new_window("zqo://localhost/slides/editor.html");
  controller.on_new_window("mailto:a@b.c");
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"show", "external https://example.com/", "external mailto:a@b.c"}));

  // A local file the web view was about to show opens in the suite instead.
  std::ofstream(dir / "Report 1.docx") << "x";
  // The file URL is percent-decoded to find the file, the navigation is refused, and the file is
  // offered with number 1 as this controller's first offer.
  EXPECT_FALSE(controller.on_navigation("file://" + dir.string() + "/Report%201.docx"));
  ASSERT_EQ(offers().size(), 1u);
  EXPECT_NE(offers()[0].find("/incoming/1/Report%201%2Edocx"), std::string::npos);
}

}  // namespace
}  // namespace tarvel
