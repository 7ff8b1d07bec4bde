#include "core/shell_controller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Records what the shell asked of the window; timers wait until the test advances the clock.
class FakePlatform : public Platform {
 public:
  std::vector<std::string> calls;

  void advance(milliseconds by) {
    now_ += by;
    while (!timers_.empty() && timers_.begin()->first <= now_) {
      auto task = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      task();
    }
  }
  size_t timers_waiting() const { return timers_.size(); }

 protected:
  void navigate_impl(const std::string& url) override { calls.push_back("navigate " + url); }
  void evaluate_script_impl(const std::string& script) override { calls.push_back("eval " + script); }
  void show_window_impl() override { calls.push_back("show"); }
  void bring_forward_impl() override { calls.push_back("bring forward"); }
  void destroy_window_impl() override { calls.push_back("destroy"); }
  void set_zoom_impl(double level) override { calls.push_back("zoom " + std::to_string(level)); }
  void open_external_impl(const std::string& url) override { calls.push_back("external " + url); }
  void run_after_impl(milliseconds delay, std::function<void()> task) override {
    timers_.emplace(now_ + delay, std::move(task));
  }

 private:
  milliseconds now_{0};
  std::multimap<milliseconds, std::function<void()>> timers_;
};

class Controller : public ::testing::Test {
 protected:
  ShellState state;
  FakePlatform platform;
  std::vector<std::vector<std::string>> offered;
  ShellController controller{state, platform,
                             [this](const std::vector<std::string>& files) { offered.push_back(files); }};

  size_t count(const std::string& call) const {
    return static_cast<size_t>(std::count(platform.calls.begin(), platform.calls.end(), call));
  }
};

TEST_F(Controller, WindowAppearsAtFirstLoadOrAfterThreeSeconds) {
  controller.on_window_built({});
  platform.advance(milliseconds(2999));
  EXPECT_EQ(count("show"), 0u);
  platform.advance(milliseconds(1));
  EXPECT_EQ(count("show"), 1u);

  FakePlatform quick;
  ShellState quick_state;
  ShellController quick_controller(quick_state, quick, [](const auto&) {});
  quick_controller.on_window_built({});
  quick.advance(milliseconds(400));
  quick_controller.on_page_loaded();
  EXPECT_EQ(quick.calls, std::vector<std::string>{"show"});
  EXPECT_TRUE(quick_state.pending_files.pages_loaded());
}

TEST_F(Controller, CommandLineFilesReachThePages150msAfterTheFirstLoad) {
  controller.on_window_built({"/tmp/a.docx", "/tmp/b.xlsx"});
  controller.accept_files({"/tmp/c.pdf"});  // a second launch before the page loaded
  EXPECT_TRUE(offered.empty());
  controller.on_page_loaded();
  platform.advance(milliseconds(149));
  EXPECT_TRUE(offered.empty());
  platform.advance(milliseconds(1));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], (std::vector<std::string>{"/tmp/a.docx", "/tmp/b.xlsx", "/tmp/c.pdf"}));
  // A later load finds nothing waiting.
  controller.on_page_loaded();
  platform.advance(milliseconds(1000));
  EXPECT_EQ(offered.size(), 1u);
}

TEST_F(Controller, FilesAfterTheFirstLoadAreOfferedAtOnceAndOtherKindsDropped) {
  controller.on_page_loaded();
  controller.accept_files({"/tmp/report.doc", "/tmp/setup.exe"});
  EXPECT_TRUE(offered.empty());
  controller.accept_files({"/tmp/report.doc", "/tmp/Notes.TXT"});
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], std::vector<std::string>{"/tmp/Notes.TXT"});
}

TEST_F(Controller, CloseKeepsWorkSafeThenClosesAfter600ms) {
  EXPECT_FALSE(controller.on_close_requested());
  EXPECT_EQ(platform.calls, std::vector<std::string>{"eval " + std::string(kKeepSafeScript)});
  platform.advance(milliseconds(300));
  // A second request during the wait starts another keep-safe round; whichever timer fires first closes.
  EXPECT_FALSE(controller.on_close_requested());
  platform.advance(milliseconds(299));
  EXPECT_EQ(count("destroy"), 0u);
  platform.advance(milliseconds(1));
  EXPECT_EQ(count("destroy"), 1u);
  EXPECT_TRUE(state.closing.load());
  EXPECT_TRUE(controller.on_close_requested());  // the destroy's own close goes through
  platform.advance(milliseconds(1000));
  EXPECT_EQ(count("destroy"), 1u);
  EXPECT_EQ(count("eval " + std::string(kKeepSafeScript)), 2u);
}

TEST_F(Controller, SecondLaunchOffersItsFilesAndBringsTheWindowForward) {
  const fs::path dir = fs::temp_directory_path() / "tarvel-second-launch";
  fs::create_directories(dir);
  std::ofstream(dir / "Budget.xlsx") << "x";
  controller.on_page_loaded();
  controller.on_second_launch({"tarvel", "--flag", "Budget.xlsx", "gone.docx"}, dir);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], std::vector<std::string>{fs::canonical(dir / "Budget.xlsx").string()});
  EXPECT_EQ(platform.calls.back(), "bring forward");

  controller.on_second_launch({"tarvel"}, dir);  // no files: only forward
  EXPECT_EQ(offered.size(), 1u);
  EXPECT_EQ(count("bring forward"), 2u);
  fs::remove_all(dir);
}

TEST_F(Controller, NavigationVerdictsAreCarriedOut) {
  controller.on_page_loaded();
  EXPECT_TRUE(controller.on_navigation("zqo://localhost/doc/index.html"));
  EXPECT_FALSE(controller.on_navigation("https://example.com/"));
  EXPECT_FALSE(controller.on_navigation("ftp://example.com/"));
  EXPECT_FALSE(controller.on_navigation("file:///tmp/Report%201.docx"));
  controller.on_new_window("zqo://localhost/slides/editor.html");
  controller.on_new_window("mailto:a@b.c");
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"show", "external https://example.com/", "external mailto:a@b.c"}));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], std::vector<std::string>{"/tmp/Report 1.docx"});
}

}  // namespace
}  // namespace tarvel
