// Closing while a capture runs and closing on SIGTERM or SIGINT: the program
// ends as a close does, with the history and settings written and no
// picture or temporary file left half made.
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "integration/gui_harness.h"
#include "integration/test_groups.h"
#include "ui/message_box.h"

namespace orvantis::testing {
namespace {

// A page tall enough for a capture of several tiles.
constexpr const char* kTallPage =
    "<body style='margin:0'><div style='height:6000px;"
    "background:linear-gradient(#f00,#00f)'></div></body>";

// Each installs signal handlers and most raise a signal: a process of their own.
ORVANTIS_OWN_PROCESS("Closing.*");
ORVANTIS_OWN_PROCESS("*SignalDuringCapture.*");

class Closing : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(pages_.File("tall.html"), kTallPage);
    form_ = std::make_unique<RunningForm>(config_.path());
    form_->form().CloseOnTerminationSignals();
    // One address of this run, to be found in the history afterwards.
    form().CmbURL.get_entry()->set_text(FileUri(pages_.File("tall.html")));
    form().Button2.clicked();
    ASSERT_TRUE(form_->WaitForLoad());
  }

  TForm1& form() { return form_->form(); }

  // The close wrote this run's state and ended the window.
  void ExpectClosedAsACloseDoes() {
    EXPECT_FALSE(form().get_visible());
    EXPECT_EQ(ReadBytes(config_.File("VarneloURL.txt")),
              FileUri(pages_.File("tall.html")) + "\r\n");
    EXPECT_EQ(ReadBytes(config_.File("Varnelo.ini")), "[ScreenWidth]\r\nDefault=0\r\n");
  }

  TempDir config_;
  TempDir pages_;
  TempDir out_;
  std::unique_ptr<RunningForm> form_;
};

TEST_F(Closing, WindowClosedDuringACaptureClosesWhenTheCaptureHasEnded) {
  const auto reports = CaptureInto(form(), out_.File("page.bmp"), [this] {
    // Comes while the capture runs: the window is busy by then.
    Glib::signal_idle().connect_once([this] {
      GdkEventAny event{};
      event.type = GDK_DELETE;
      EXPECT_TRUE(form().event(reinterpret_cast<GdkEvent*>(&event)));
      EXPECT_TRUE(form().get_visible());
    });
  });
  EXPECT_TRUE(reports.empty());
  // The picture is whole, then the window closed.
  const std::string bmp = ReadBytes(out_.File("page.bmp"));
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(uint8_t(bmp[22]) | uint8_t(bmp[23]) << 8, 6000);
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{"page.bmp"});
  ExpectClosedAsACloseDoes();
}

class SignalDuringCapture : public Closing, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringCapture, StopsItQuietlyAndClosesAsACloseDoes) {
  const auto reports = CaptureInto(form(), out_.File("page.bmp"), [] { std::raise(GetParam()); });
  EXPECT_TRUE(reports.empty());
  // No picture and no temporary file.
  EXPECT_TRUE(out_.Entries().empty());
  ExpectClosedAsACloseDoes();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCapture, ::testing::Values(SIGTERM, SIGINT));

TEST_F(Closing, SignalWhileIdleClosesAsACloseDoes) {
  std::raise(SIGTERM);
  EXPECT_TRUE(RunUntil([&] { return !form().get_visible(); }));
  ExpectClosedAsACloseDoes();
}

// Nobody may be there to answer an open message box: it is dismissed.
TEST_F(Closing, SignalWithAMessageBoxOpenDismissesItAndCloses) {
  g_message_box_shown = [](Gtk::MessageDialog&, const std::string&) { std::raise(SIGINT); };
  form().CmbURL.get_entry()->set_text("");
  form().Button2.clicked();  // "请输入浏览地址！", answered by nobody
  g_message_box_shown = nullptr;
  ExpectClosedAsACloseDoes();
}

// Files that cannot be written are reported once and the window closes all
// the same; what could not be written keeps its last good contents.
struct UnwritableCase {
  const char* name;
  // Spoils the configuration folder after start-up.
  void (*spoil)(const TempDir& config);
  const char* message_start;  // with the folder's path after it
  const char* spoiled;        // the entry put in a file's place, if any
};

class UnwritableFiles : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableFiles, CloseReportsOnceAndCloses) {
  const UnwritableCase& c = GetParam();
  TempDir config;
  RunningForm form(config.path(), /*wait_for_load=*/false);
  c.spoil(config);
  const auto kind = [&] {
    return c.spoiled ? std::filesystem::symlink_status(config.File(c.spoiled)).type()
                     : std::filesystem::file_type::none;
  };
  const std::filesystem::file_type spoiled_kind = kind();
  MessageBoxRecorder boxes;
  GdkEventAny event{};
  event.type = GDK_DELETE;
  // Not handled: the toolkit goes on to close the window.
  EXPECT_FALSE(form->event(reinterpret_cast<GdkEvent*>(&event)));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind(c.message_start + config.path(), 0), 0u) << boxes.texts()[0];
  EXPECT_EQ(kind(), spoiled_kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableFiles,
    ::testing::Values(
        // Root ignores permissions, so the folder is taken away instead.
        UnwritableCase{"FolderGone",
                       [](const TempDir& config) { std::filesystem::remove_all(config.path()); },
                       "Cannot create file \"", nullptr},
        UnwritableCase{"FifoAsTheSettingsFile",
                       [](const TempDir& config) {
                         ASSERT_EQ(mkfifo(config.File("Varnelo.ini").c_str(), 0600), 0);
                       },
                       "Unable to write to ", "Varnelo.ini"},
        UnwritableCase{"FolderAsTheHistoryFile",
                       [](const TempDir& config) {
                         std::filesystem::create_directory(config.File("VarneloURL.txt"));
                       },
                       "Cannot create file \"", "VarneloURL.txt"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvantis::testing
