// The address field, Go, back and forward, the start page.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ini_file.h"
#include "integration/gui_harness.h"

namespace orvantis::testing {
namespace {

// Reads column 0 of the list's model from top to bottom, so the result shows the order as well as
// the items.
std::vector<std::string> ListItems(TForm1& form) {
  std::vector<std::string> items;
  for (const auto& row : form.CmbURL.get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    items.push_back(text.raw());
  }
  return items;
}

std::string FieldText(TForm1& form) { return form.CmbURL.get_entry()->get_text().raw(); }

// What a click on a tool button does.
void Click(Gtk::ToolButton& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Only fills the field; nothing loads until Go is clicked or the entry is activated.
void Type(TForm1& form, const std::string& text) { form.CmbURL.get_entry()->set_text(text); }

// Local pages and a configuration whose start page is the first of them.
struct Pages {
  // The start page is "one", so a form over this configuration has exactly that page in its
  // history before the test acts.
  Pages() {
    for (const char* name : {"one", "two", "three"}) {
      WriteBytes(dir.File(std::string(name) + ".html"),
                 std::string("<title>") + name + "</title><p>" + name + "</p>");
    }
    WriteBytes(config.File("Varnelo.ini"), "[FirstPage]\r\nFirstPage=" + Uri("one") + "\r\n");
  }
  // The plain path, for tests that enter a file without its scheme; Uri() gives the address the
  // engine should then report.
  std::string Path(const std::string& name) const { return dir.File(name + ".html"); }
  std::string Uri(const std::string& name) const { return FileUri(Path(name)); }

  TempDir dir;
  TempDir config;
};

TEST(Go, BlankAddressIsRefusedAndTheFieldGetsTheFocus) {
  Pages pages;
  RunningForm form(pages.config.path());
  // The focus is put on the button before each round, here and at the loop's end, so finding it in
  // the field proves that the refusal moved it.
  form->Button2.grab_focus();
  for (const char* typed : {"", "   ", " \t "}) {
    Type(form.form(), typed);
    // A new recorder for each round starts with no texts, so exactly one box is expected every
    // time.
    MessageBoxRecorder boxes;
    form->Button2.clicked();
    ASSERT_EQ(boxes.texts().size(), 1u) << "typed '" << typed << "'";
    EXPECT_EQ(boxes.texts()[0], "请输入浏览地址！");
    EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_INFO));
    EXPECT_EQ(boxes.titles()[0], form->get_title());
    EXPECT_EQ(form->get_focus(), form->CmbURL.get_entry());
    EXPECT_TRUE(ListItems(form.form()).empty());
    // The refused text stays as typed: " \t " must not come back trimmed or emptied.
    EXPECT_EQ(FieldText(form.form()), typed);
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("one"));
    form->Button2.grab_focus();
  }
}

TEST(Go, ListKeepsTheTextAsTypedAndSurvivesARestart) {
  Pages pages;
  // The address list is stored one item to a line, each ended by CR LF, and is in place before the
  // form starts.
  WriteBytes(pages.config.File("VarneloURL.txt"),
             pages.Uri("one") + "\r\n" + pages.Uri("two") + "\r\n");
  std::vector<std::string> expected;
  {
    RunningForm form(pages.config.path());
    MessageBoxRecorder boxes;

    // An item already there neither moves nor repeats. Enter in the field is Go.
    Type(form.form(), pages.Uri("two"));
    form->CmbURL.get_entry()->grab_focus();
    // Activating the entry is what Enter does, so this goes the same way as the button.
    form->CmbURL.get_entry()->activate();
    ASSERT_TRUE(form.WaitForLoad());
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("two"));
    EXPECT_EQ(ListItems(form.form()),
              (std::vector<std::string>{pages.Uri("one"), pages.Uri("two")}));

    // Blanks around are kept in the list and the field; a local path loads
    // as its file address.
    const std::string padded = "  " + pages.Path("three") + " ";
    Type(form.form(), padded);
    form->Button2.clicked();
    ASSERT_TRUE(form.WaitForLoad());
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("three"));
    EXPECT_EQ(FieldText(form.form()), padded);

    // A difference in case alone makes a new item.
    const std::string upper = "FILE" + pages.Uri("one").substr(4);
    Type(form.form(), upper);
    form->Button2.clicked();
    ASSERT_TRUE(form.WaitForLoad());
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("one"));

    // New items go to the front, the latest first: padded was added before upper. The stored pair
    // keeps its order, although "two" was opened again in between.
    expected = {upper, padded, pages.Uri("one"), pages.Uri("two")};
    EXPECT_EQ(ListItems(form.form()), expected);

    // Picking an item only fills the field; the field never follows the page.
    form->CmbURL.set_active(3);
    EXPECT_EQ(FieldText(form.form()), pages.Uri("two"));
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("one"));
    // The pages so far were one, two, three, one, so one step back is "three", while the field
    // still shows the item picked above.
    Click(form->BtnBack);
    ASSERT_TRUE(form.WaitForLoad());
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("three"));
    EXPECT_EQ(FieldText(form.form()), pages.Uri("two"));

    EXPECT_TRUE(boxes.texts().empty());
    // The first form is closed and destroyed before the next one starts on the same directory, so
    // the list compared below can only come from what was stored.
    ASSERT_TRUE(form->FormClose());
  }
  RunningForm restarted(pages.config.path());
  EXPECT_EQ(ListItems(restarted.form()), expected);
}

// A pasted address with line breaks is one address: loaded and listed as
// one line, and stored as one.
TEST(Go, LineBreaksInAPastedAddressAreRemoved) {
  Pages pages;
  {
    RunningForm form(pages.config.path());
    const std::string uri = pages.Uri("two");
    // Puts CR LF after character 10, a lone LF after character 15 and a lone CR at the end, so
    // each kind of break occurs once. Joining the pieces must give back the exact address.
    Type(form.form(),
         uri.substr(0, 10) + "\r\n" + uri.substr(10, 5) + "\n" + uri.substr(15) + "\r");
    form->Button2.clicked();
    ASSERT_TRUE(form.WaitForLoad());
    EXPECT_EQ(form->engine().LocationURL(), uri);
    EXPECT_EQ(FieldText(form.form()), uri);
    EXPECT_EQ(ListItems(form.form()), std::vector<std::string>{uri});
    ASSERT_TRUE(form->FormClose());
  }
  // The bytes are compared, not the parsed list, so a break left inside the address would show as
  // an extra line.
  EXPECT_EQ(ReadBytes(pages.config.File("VarneloURL.txt")), pages.Uri("two") + "\r\n");
}

TEST(Go, LoadErrorShowsInTheViewAndTheProgramGoesOn) {
  Pages pages;
  RunningForm form(pages.config.path());
  MessageBoxRecorder boxes;
  const std::string missing = FileUri(pages.dir.File("missing.html"));
  Type(form.form(), missing);
  form->Button2.clicked();
  // The engine's error page takes the missing page's place.
  EXPECT_TRUE(RunUntil([&] {
    return form->engine()
               .EvaluateScript("document.body ? document.body.textContent : ''")
               .find("missing.html") != std::string::npos;
  }));
  // The address stays that of the page asked for, even though other content is shown in its place.
  EXPECT_EQ(form->engine().LocationURL(), missing);
  Type(form.form(), pages.Uri("two"));
  form->Button2.clicked();
  EXPECT_TRUE(RunUntil([&] { return form->engine().EvaluateScript("document.title") == "two"; }));
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("two"));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST(Navigation, BackForwardReloadAndAboutFollowTheHistory) {
  Pages pages;
  RunningForm form(pages.config.path());
  // The start page is the only entry so far, so there is nowhere to go in either direction.
  EXPECT_FALSE(form->BtnBack.get_sensitive());
  EXPECT_FALSE(form->BtnPrior.get_sensitive());

  Type(form.form(), pages.Uri("two"));
  form->Button2.clicked();
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_TRUE(form->BtnBack.get_sensitive());
  EXPECT_FALSE(form->BtnPrior.get_sensitive());

  Click(form->BtnBack);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("one"));
  // The buttons may change a little after the load ends, so their state is awaited. On "one" with
  // "two" ahead, only forward is available.
  EXPECT_TRUE(
      RunUntil([&] { return !form->BtnBack.get_sensitive() && form->BtnPrior.get_sensitive(); }));

  Click(form->BtnPrior);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("two"));
  EXPECT_TRUE(
      RunUntil([&] { return form->BtnBack.get_sensitive() && !form->BtnPrior.get_sensitive(); }));

  // Reload keeps the page and the history.
  ASSERT_EQ(form->engine().EvaluateScript("document.body.textContent = 'changed'"), "changed");
  Click(form->ToolButton5);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().EvaluateScript("document.body.textContent"), "two");
  EXPECT_TRUE(form->BtnBack.get_sensitive());

  Click(form->ToolButton1);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().LocationURL(), form->builtin_address());
}

TEST(Navigation, CommandStateChangeSetsTheMatchingButton) {
  TempDir config;
  // The handler is called directly below, so the test does not wait for the first page.
  RunningForm form(config.path(), /*wait_for_load=*/false);
  // The sequence covers switching on, off and on again. Command 2 drives back and command 1 drives
  // forward.
  for (bool enabled : {true, false, true}) {
    form->WebBrowser1CommandStateChange(2, enabled);
    EXPECT_EQ(form->BtnBack.get_sensitive(), enabled);
    form->WebBrowser1CommandStateChange(1, enabled);
    EXPECT_EQ(form->BtnPrior.get_sensitive(), enabled);
    // Other commands change neither button.
    for (int other : {0, 3, -1, 0xFFFF}) form->WebBrowser1CommandStateChange(other, !enabled);
    EXPECT_EQ(form->BtnBack.get_sensitive(), enabled);
    EXPECT_EQ(form->BtnPrior.get_sensitive(), enabled);
  }
}

TEST(StartPage, SetHereIsStoredOpenedNextStartAndHomeKeepsThisRunsPage) {
  Pages pages;
  {
    RunningForm form(pages.config.path());
    Type(form.form(), pages.Uri("two"));
    form->Button2.clicked();
    ASSERT_TRUE(form.WaitForLoad());
    MessageBoxRecorder boxes;
    form->mnuSetHome.activate();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "起如页已设置为：" + pages.Uri("two"));
    EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_INFO));
    // A separate SettingsFile reads the value from disk, so this checks what was stored and not
    // what the form remembers.
    EXPECT_EQ(SettingsFile(form->settings_path()).ReadString("FirstPage", "FirstPage", ""),
              pages.Uri("two"));

    Click(form->BtnHome);
    ASSERT_TRUE(form.WaitForLoad());
    // Home still leads to "one", the start page this run began with; the stored "two" takes effect
    // with the next form.
    EXPECT_EQ(form->engine().LocationURL(), pages.Uri("one"));
    ASSERT_TRUE(form->FormClose());
  }
  RunningForm restarted(pages.config.path());
  EXPECT_EQ(restarted->engine().LocationURL(), pages.Uri("two"));
}

// Before anything is shown (start-up has not run), the stored start page is
// empty, and the next start opens the built-in address.
TEST(StartPage, NothingShownStoresAnEmptyStartPage) {
  TempDir config;
  {
    // The form is built directly because RunningForm would run the start-up and load a page, and
    // here the engine's address must still be empty.
    TForm1 form(config.path());
    ASSERT_EQ(form.engine().LocationURL(), "");
    MessageBoxRecorder boxes;
    form.mnuSetHome.activate();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "起如页已设置为：");
  }
  // The key is written with nothing after the equals sign. The restarted form treats that as no
  // start page and opens the built-in address.
  EXPECT_EQ(ReadBytes(config.File("Varnelo.ini")), "[FirstPage]\r\nFirstPage=\r\n");
  RunningForm restarted(config.path());
  EXPECT_EQ(restarted->engine().LocationURL(), restarted->builtin_address());
}

TEST(StartPage, FailedWriteIsReportedAndNotConfirmed) {
  TempDir parent;
  const std::string config = parent.File("config");
  ASSERT_EQ(g_mkdir(config.c_str(), 0700), 0);
  RunningForm form(config);
  // Root ignores permissions, so take the directory away instead.
  ASSERT_EQ(g_rmdir(config.c_str()), 0);
  MessageBoxRecorder boxes;
  form->mnuSetHome.activate();
  // Exactly one box, of the error type, means that no confirmation was shown besides the failure.
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "Unable to write to " + config + "/Varnelo.ini.");
  EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_ERROR));
}

TEST(StartPage, StoredPathWithBlanksOpensAsAFileAndHomeFollowsIt) {
  Pages pages;
  // The value has a blank before it and a tab after it, and is a plain path. The form must strip
  // both and turn the rest into a file address.
  WriteBytes(pages.config.File("Varnelo.ini"),
             "[FirstPage]\r\nFirstPage= " + pages.Path("three") + "\t\r\n");
  RunningForm form(pages.config.path());
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("three"));
  // Leaves the start page first, so that arriving at "three" again can only be the work of Home.
  Click(form->ToolButton1);
  ASSERT_TRUE(form.WaitForLoad());
  Click(form->BtnHome);
  ASSERT_TRUE(form.WaitForLoad());
  EXPECT_EQ(form->engine().LocationURL(), pages.Uri("three"));
}

}  // namespace
}  // namespace orvantis::testing
