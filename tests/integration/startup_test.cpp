// Start-up and shutdown of the real window over a temporary configuration.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/startup_settings.h"
#include "integration/gui_harness.h"

namespace orvantis::testing {
namespace {

TEST(Startup, WithoutFilesOpensTheBuiltInAddressAt1400) {
  TempDir config;
  RunningForm form(config.path());
  EXPECT_EQ(form->engine().LocationURL(), form->builtin_address());
  EXPECT_NE(form->builtin_address().find("about.html"), std::string::npos);
  EXPECT_EQ(form->ComboBox1.get_active_text(), "1400");
  EXPECT_EQ(form->ScrollBox1.get_allocated_width(), 1400);
  EXPECT_EQ(form->engine().widget().get_allocated_width(), 1392);
  EXPECT_EQ(form->ScrollBox1.get_allocated_height() - 24,
            form->engine().widget().get_allocated_height());
  EXPECT_EQ(form->Label1.get_allocated_height(), 16);
  EXPECT_EQ(form->StatusText(), "当模拟屏幕宽度：1400像素");
  EXPECT_EQ(form->get_title(), "Orvantis");
  EXPECT_FALSE(form->BtnBack.get_sensitive());
  EXPECT_FALSE(form->BtnPrior.get_sensitive());
  // The page lays out at the view's full width (overlay scroll bars).
  EXPECT_EQ(form->engine().EvaluateScript("window.innerWidth"), "1392");
}

// Which stored indexes select which choice is the unit test's table
// (startup_settings_test.cpp); here the window applies what it is given.
TEST(Startup, StoredWidthIndexSelectsItsChoice) {
  TempDir config;
  WriteBytes(config.File("Varnelo.ini"), "[ScreenWidth]\r\nDefault=0x3\r\n");
  RunningForm form(config.path(), /*wait_for_load=*/false);
  EXPECT_EQ(form->ComboBox1.get_active_text(), "640");
  EXPECT_EQ(form->StatusText(), "当模拟屏幕宽度：640像素");
}

TEST(Startup, WideChoiceMakesTheWindowScrollSideways) {
  TempDir config;
  WriteBytes(config.File("Varnelo.ini"), "[ScreenWidth]\r\nDefault=6\r\n");
  RunningForm form(config.path());
  EXPECT_EQ(form->ScrollBox1.get_allocated_width(), 2560);
  EXPECT_EQ(form->engine().widget().get_allocated_width(), 2552);
  EXPECT_LT(form->get_allocated_width(), 2560);
}

TEST(Startup, BlankFirstPageOpensTheBuiltInAddress) {
  TempDir config;
  WriteBytes(config.File("Varnelo.ini"), "[FirstPage]\r\nFirstPage=   \r\n");
  RunningForm form(config.path());
  EXPECT_EQ(form->start_page(), form->builtin_address());
  EXPECT_EQ(form->engine().LocationURL(), form->builtin_address());
}

TEST(Startup, StoredFirstPageOpens) {
  TempDir config;
  TempDir pages;
  WriteBytes(pages.File("start.html"), "<title>start</title><p>start page</p>");
  WriteBytes(config.File("Varnelo.ini"),
             "[FirstPage]\r\nFirstPage=" + FileUri(pages.File("start.html")) + "\r\n");
  RunningForm form(config.path());
  EXPECT_EQ(form->engine().LocationURL(), FileUri(pages.File("start.html")));
}

TEST(Shutdown, LfHistoryIsLoadedAndWrittenBackWithCrLf) {
  TempDir config;
  WriteBytes(config.File("VarneloURL.txt"),
             "http://a.example/\nhttp://b.example/\n\nhttp://c.example/");
  WriteBytes(config.File("Varnelo.ini"), "[ScreenWidth]\r\nDefault=2\r\n");
  RunningForm form(config.path(), /*wait_for_load=*/false);
  ASSERT_EQ(form->CmbURL.get_model()->children().size(), 4u);
  ASSERT_TRUE(form->FormClose());
  EXPECT_EQ(ReadBytes(config.File("VarneloURL.txt")),
            "http://a.example/\r\nhttp://b.example/\r\n\r\nhttp://c.example/\r\n");
  EXPECT_EQ(ReadBytes(config.File("Varnelo.ini")), "[ScreenWidth]\r\nDefault=2\r\n");
}

TEST(Shutdown, FirstRunWritesEmptyHistoryAndIndex) {
  TempDir config;
  RunningForm form(config.path(), /*wait_for_load=*/false);
  ASSERT_TRUE(form->FormClose());
  EXPECT_EQ(ReadBytes(config.File("VarneloURL.txt")), "");
  EXPECT_EQ(ReadBytes(config.File("Varnelo.ini")), "[ScreenWidth]\r\nDefault=0\r\n");
}

TEST(Startup, UnreadableHistoryIsReportedAndKeptAtShutdown) {
  TempDir config;
  // A directory under the history file's name exists but cannot be read as a file.
  ASSERT_EQ(g_mkdir(config.File("VarneloURL.txt").c_str(), 0700), 0);
  WriteBytes(config.File("Varnelo.ini"), "[ScreenWidth]\r\nDefault=3\r\n");
  MessageBoxRecorder boxes;
  RunningForm form(config.path(), /*wait_for_load=*/false);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(
      boxes.texts()[0].rfind("Cannot open file \"" + config.File("VarneloURL.txt") + "\". ", 0), 0u)
      << boxes.texts()[0];
  EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_ERROR));
  EXPECT_EQ(boxes.titles()[0], "Orvantis");
  // The steps after the failed one did not run: no width applied, no status.
  EXPECT_EQ(form->StatusText(), "");
  EXPECT_NE(form->ScrollBox1.get_allocated_width(), 640);
  // The stored addresses are not replaced by this run's empty list.
  EXPECT_TRUE(form->FormClose());
  EXPECT_TRUE(g_file_test(config.File("VarneloURL.txt").c_str(), G_FILE_TEST_IS_DIR));
}

// Hostile or unlucky stored files: none may block start-up or flood memory;
// the ones that cannot be read are reported and left as they are.
struct BadHistoryCase {
  const char* name;
  void (*make)(const std::string& path);
};

class BadHistoryFile : public ::testing::TestWithParam<BadHistoryCase> {};

TEST_P(BadHistoryFile, IsReportedAtOnceAndLeftAlone) {
  TempDir config;
  const std::string path = config.File("VarneloURL.txt");
  GetParam().make(path);
  MessageBoxRecorder boxes;
  RunningForm form(config.path(), /*wait_for_load=*/false);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "Cannot open file \"" + path + "\". 这不是普通文件，不能读取.");
  EXPECT_TRUE(form->FormClose());
  EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR));
}

INSTANTIATE_TEST_SUITE_P(Table, BadHistoryFile,
                         ::testing::Values(BadHistoryCase{"Fifo",
                                                          [](const std::string& path) {
                                                            ASSERT_EQ(mkfifo(path.c_str(), 0600),
                                                                      0);
                                                          }},
                                           BadHistoryCase{
                                               "LinkToDevZero",
                                               [](const std::string& path) {
                                                 ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
                                               }}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Startup, FifoAsSettingsFileGivesTheDefaultsAtOnce) {
  TempDir config;
  ASSERT_EQ(mkfifo(config.File("Varnelo.ini").c_str(), 0600), 0);
  RunningForm form(config.path());
  EXPECT_EQ(form->engine().LocationURL(), form->builtin_address());
  EXPECT_EQ(form->ComboBox1.get_active_text(), "1400");
}

// A stray byte in one line, a GB18030 line, a 5 MB line and a symlinked
// file: the list shows them readable and short, and shutdown writes every
// line back whole, as UTF-8, into the file the link points to.
TEST(Shutdown, HistoryLinesSurviveWholeThroughASymlink) {
  TempDir config;
  TempDir elsewhere;
  const std::string real = elsewhere.File("history.txt");
  const std::string huge = "http://long.example/" + std::string(5 << 20, 'x');
  WriteBytes(real, "http://例子.测试/页面0\r\ncaf\xE9\r\n" + Gb18030("http://例子.中国/") + "\r\n" +
                       huge + "\r\n");
  ASSERT_EQ(symlink(real.c_str(), config.File("VarneloURL.txt").c_str()), 0);
  MessageBoxRecorder boxes;
  RunningForm form(config.path(), /*wait_for_load=*/false);
  std::vector<std::string> shown;
  for (const auto& row : form->CmbURL.get_model()->children()) {
    Glib::ustring whole;
    Glib::ustring listed;
    row.get_value(0, whole);
    row.get_value(1, listed);
    shown.push_back(listed.raw());
    EXPECT_LE(listed.size(), 201u);
  }
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "http://例子.测试/页面0");
  EXPECT_EQ(shown[1], "caf\uFFFD");
  EXPECT_EQ(shown[2], "http://例子.中国/");
  EXPECT_EQ(shown[3], huge.substr(0, 200) + "…");
  // Opening the list with the long line in it returns at once.
  form->CmbURL.popup();
  RunFor(100);
  form->CmbURL.popdown();
  ASSERT_TRUE(form->FormClose());
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(std::filesystem::is_symlink(config.File("VarneloURL.txt")));
  EXPECT_EQ(ReadBytes(real),
            "http://例子.测试/页面0\r\ncaf\uFFFD\r\nhttp://例子.中国/\r\n" + huge + "\r\n");
}

}  // namespace
}  // namespace orvantis::testing
