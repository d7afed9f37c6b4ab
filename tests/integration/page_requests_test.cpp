// What a page may start on its own: downloads, new windows, dialogs, print
// and navigation while a capture runs. Pages come from a server inside the
// test; home and download folders are the test's own (test_main.cpp).
#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "integration/gui_harness.h"
#include "integration/test_server.h"
#include "ui/download_dialog.h"
#include "ui/save_dialog.h"

namespace orvantis::testing {
namespace {

constexpr const char* kDownloadRefused =
    "已阻止网页自行下载文件：只有点击网页中的链接才能下载，截取图片时不能下载";
constexpr const char* kPopupRefused = "已阻止网页自行打开新窗口";

// A link covering the page's top-left corner, where ClickInView clicks.
std::string BigLink(const std::string& attributes) {
  return "<a id=link " + attributes +
         " style='display:block;position:absolute;left:0;top:0;width:400px;height:300px;"
         "background:#ccc'>link</a>";
}

// A real click of the first mouse button at (x, y) of the view, as the
// user gives it: the page sees a user gesture.
void ClickInView(WebKitEngine& engine, int x, int y) {
  GtkWidget* widget = engine.widget().gobj();
  GdkWindow* window = gtk_widget_get_window(widget);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  if (!gtk_widget_get_has_window(widget)) {
    x += allocation.x;
    y += allocation.y;
  }
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      event->motion.window = GDK_WINDOW(g_object_ref(window));
      event->motion.x = x;
      event->motion.y = y;
      event->motion.time = GDK_CURRENT_TIME;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
      if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
    }
    gdk_event_set_device(event, pointer);
    gtk_widget_event(widget, event);
    gdk_event_free(event);
    RunFor(50);
  }
}

// The regular files directly in `folder`, with their content.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename()] = ReadBytes(entry.path());
  }
  return files;
}

// Records the download dialogs and answers each with `answer` (a path to
// choose, or empty to cancel).
class DownloadDialogs {
 public:
  explicit DownloadDialogs(std::string answer = "") : answer_(std::move(answer)) {
    g_download_dialog_shown = [this](Gtk::FileChooserDialog& dialog) {
      Glib::signal_idle().connect_once([this, &dialog] {
        proposed_.push_back(dialog.get_current_name().raw());
        folders_.push_back(dialog.get_current_folder());
        if (answer_.empty()) {
          dialog.response(Gtk::RESPONSE_CANCEL);
          return;
        }
        dialog.set_filename(answer_);
        dialog.set_current_name(std::filesystem::path(answer_).filename().string());
        dialog.response(Gtk::RESPONSE_ACCEPT);
      });
    };
  }
  ~DownloadDialogs() { g_download_dialog_shown = nullptr; }
  const std::vector<std::string>& proposed() const { return proposed_; }
  const std::vector<std::string>& folders() const { return folders_; }

 private:
  std::string answer_;
  std::vector<std::string> proposed_;
  std::vector<std::string> folders_;
};

class PageRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = g_get_home_dir();
    downloads_ = home_ + "/Downloads";
    WriteBytes(downloads_ + "/keep.txt", "mine");
    WriteBytes(home_ + "/keep.txt", "mine");
    before_home_ = FilesIn(home_);
    before_downloads_ = FilesIn(downloads_);
    form_ = std::make_unique<RunningForm>(config_.path());
  }
  void TearDown() override {
    form_.reset();
    std::filesystem::remove(downloads_ + "/keep.txt");
    std::filesystem::remove(home_ + "/keep.txt");
  }

  TForm1& form() { return form_->form(); }
  bool Load(const std::string& path) { return form_->Load(server_.Url(path)); }

  // Nothing was written or replaced in the home or download folder.
  void ExpectFoldersUntouched() {
    EXPECT_EQ(FilesIn(home_), before_home_);
    EXPECT_EQ(FilesIn(downloads_), before_downloads_);
  }

  TempDir config_;
  TestServer server_;
  std::string home_;
  std::string downloads_;
  std::map<std::string, std::string> before_home_;
  std::map<std::string, std::string> before_downloads_;
  std::unique_ptr<RunningForm> form_;
};

// Pages that try to save a file without a click: each is refused, nothing
// is asked, nothing written, no file replaced.
struct UnaskedDownloadCase {
  const char* name;
  const char* attachment_path;  // served as an attachment named like it
  std::string html;
};

class UnaskedDownload : public PageRequests,
                        public ::testing::WithParamInterface<UnaskedDownloadCase> {};

TEST_P(UnaskedDownload, IsRefusedAndNothingIsWritten) {
  const UnaskedDownloadCase& c = GetParam();
  server_.AddAttachment(c.attachment_path, std::string(c.attachment_path).substr(1), "planted");
  server_.AddPage("/page.html", c.html);
  DownloadDialogs dialogs("/should/not/be/asked");
  form_->Load(server_.Url("/page.html"));
  EXPECT_TRUE(RunUntil([&] { return form().StatusText() == kDownloadRefused; }))
      << form().StatusText();
  RunFor(500);
  EXPECT_TRUE(dialogs.proposed().empty());
  ExpectFoldersUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnaskedDownload,
    ::testing::Values(
        UnaskedDownloadCase{"HiddenFrame", "/keep.txt",
                            "<p>page</p><iframe style='display:none' src='/keep.txt'></iframe>"},
        UnaskedDownloadCase{"ScriptNavigation", "/evil.desktop",
                            "<script>location.href = '/evil.desktop';</script>"},
        UnaskedDownloadCase{"MetaRefresh", "/bashrc",
                            "<meta http-equiv='refresh' content='0;url=/bashrc'>"},
        UnaskedDownloadCase{"ScriptClickOnDownloadLink", "/auto.sh",
                            "<a id=a href='/auto.sh' download='auto.sh'>x</a>"
                            "<script>document.getElementById('a').click();</script>"}),
    [](const auto& test) { return std::string(test.param.name); });

// A click on a download link asks where to save, proposing a safe name in
// the download folder; cancelling writes nothing, choosing writes there.
TEST_F(PageRequests, ClickedDownloadAsksAndWritesOnlyWhatTheUserChose) {
  server_.AddAttachment("/file", "../.keep.txt", "downloaded");
  server_.AddPage("/page.html", BigLink("href='/file'"));
  ASSERT_TRUE(Load("/page.html"));
  {
    DownloadDialogs cancel;
    ClickInView(form().engine(), 50, 50);
    ASSERT_TRUE(RunUntil([&] { return !cancel.proposed().empty(); }));
    EXPECT_EQ(cancel.proposed(), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(cancel.folders(), std::vector<std::string>{downloads_});
    RunFor(500);
  }
  ExpectFoldersUntouched();

  const std::string chosen = downloads_ + "/chosen.txt";
  DownloadDialogs choose(chosen);
  ClickInView(form().engine(), 50, 50);
  ASSERT_TRUE(RunUntil([&] { return ReadBytes(chosen) == "downloaded"; }));
  EXPECT_EQ(ReadBytes(downloads_ + "/keep.txt"), "mine");
  std::filesystem::remove(chosen);
  ExpectFoldersUntouched();
}

// New windows: opened in this view after a click, refused otherwise; the
// address list does not change either way.
struct NewWindowCase {
  const char* name;
  std::string html;
  bool click;
  bool opens;
};

class NewWindow : public PageRequests, public ::testing::WithParamInterface<NewWindowCase> {};

TEST_P(NewWindow, OpensHereOnlyAfterAClick) {
  const NewWindowCase& c = GetParam();
  server_.AddPage("/other.html", "<title>other</title><p>other</p>");
  server_.AddPage("/page.html", c.html);
  ASSERT_TRUE(Load("/page.html"));
  if (c.click) ClickInView(form().engine(), 50, 50);
  if (c.opens) {
    EXPECT_TRUE(
        RunUntil([&] { return form().engine().LocationURL() == server_.Url("/other.html"); }));
  } else {
    EXPECT_TRUE(RunUntil([&] { return form().StatusText() == kPopupRefused; }));
    RunFor(500);
    EXPECT_EQ(form().engine().LocationURL(), server_.Url("/page.html"));
    EXPECT_EQ(server_.Requests("/other.html"), 0);
  }
  EXPECT_EQ(form().CmbURL.get_model()->children().size(), 0u);
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window != &form()) {
      EXPECT_FALSE(window->get_visible()) << window->get_title();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewWindow,
    ::testing::Values(NewWindowCase{"BlankTargetLinkClicked",
                                    BigLink("href='/other.html' target='_blank'"), true, true},
                      NewWindowCase{
                          "WindowOpenOnClick",
                          BigLink("href='#' onclick=\"window.open('/other.html'); return false\""),
                          true, true},
                      NewWindowCase{"WindowOpenOnLoad",
                                    "<script>window.open('/other.html');</script>", false, false},
                      NewWindowCase{"BlankTargetLinkClickedByScript",
                                    "<a id=a href='/other.html' target='_blank'>x</a>"
                                    "<script>document.getElementById('a').click();</script>",
                                    false, false}),
    [](const auto& test) { return std::string(test.param.name); });

// A tall page that does `action` once, as the capture starts holding it
// still: the capture adds its style sheet to the root element, which the
// page's observer sees in the same task, whatever the machine's load (a
// scroll event may come late, after the capture).
std::string PageActingWhenHeld(const std::string& action) {
  return "<body style='margin:0'><div style='height:8000px;"
         "background:linear-gradient(#f00,#00f)'></div><script>"
         "var acted = false;"
         "new MutationObserver(function () {"
         "  if (acted) return; acted = true; " +
         action + "}).observe(document.documentElement, {childList: true});</script></body>";
}

struct CaptureTimeCase {
  const char* name;
  std::string action;
  bool picture_written;
  std::string report;  // the message box, or empty
  std::string title;   // the page's title afterwards, set by the action
};

class PageDuringCapture : public PageRequests,
                          public ::testing::WithParamInterface<CaptureTimeCase> {};

TEST_P(PageDuringCapture, IsAnsweredWithoutTheUserOrStopsTheCapture) {
  const CaptureTimeCase& c = GetParam();
  server_.AddPage("/other.html", "<title>other</title><p>other</p>");
  server_.AddPage("/page.html", PageActingWhenHeld(c.action));
  ASSERT_TRUE(Load("/page.html"));
  TempDir out;
  const std::vector<std::string> reports = CaptureInto(form(), out.File("page.bmp"));
  if (c.report.empty()) {
    EXPECT_TRUE(reports.empty()) << reports.front();
  } else {
    EXPECT_EQ(reports, std::vector<std::string>{c.report});
  }
  EXPECT_EQ(out.Entries(),
            c.picture_written ? std::vector<std::string>{"page.bmp"} : std::vector<std::string>{});
  if (c.picture_written) {
    // The whole page, 8000 CSS pixels tall.
    const std::string bmp = ReadBytes(out.File("page.bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(uint8_t(bmp[22]) | uint8_t(bmp[23]) << 8, 8000);
  }
  // No dialog is left open and the window takes input again.
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window != &form()) {
      EXPECT_FALSE(window->get_visible()) << window->get_title();
    }
  }
  EXPECT_TRUE(form().ToolBar1.is_sensitive());
  // The page's script went on past its dialog: nothing is left waiting for
  // an answer inside the view.
  if (!c.title.empty()) {
    EXPECT_EQ(form().engine().EvaluateScript("document.title"), c.title);
  }
}

const std::string kPageChanged =
    "截取过程中网页打开了另一个页面（跳转或刷新），截取已停止，没有保存图片.";

INSTANTIATE_TEST_SUITE_P(
    Table, PageDuringCapture,
    ::testing::Values(
        CaptureTimeCase{"Alert", "alert('hello'); document.title = 'after';", true, "", "after"},
        CaptureTimeCase{"Confirm", "document.title = confirm('sure?') ? 'yes' : 'no';", true, "",
                        "no"},
        CaptureTimeCase{"Prompt", "document.title = String(prompt('name?', 'x'));", true, "",
                        "null"},
        CaptureTimeCase{"Print", "window.print(); document.title = 'after';", true, "", "after"},
        CaptureTimeCase{"Navigation", "location.href = '/other.html';", false, kPageChanged, ""},
        CaptureTimeCase{"Reload", "location.reload();", false, kPageChanged, ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvantis::testing
