// Whole-page pictures through the capture button, its save dialog and the
// real engine, checked pixel by pixel against generated pages whose colours
// encode their own coordinates.
#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/view_size.h"
#include "bmp_decode.h"
#include "integration/band_page.h"
#include "integration/gui_harness.h"
#include "integration/test_groups.h"
#include "jpeg_decode.h"
#include "picture/image_file.h"
#include "png_decode.h"

namespace orvantis::testing {
namespace {

constexpr int kBmpFilter = 1;
constexpr int kJpegFilter = 2;
constexpr int kPngFilter = 3;
// JPEG at quality 90 stays this close to a solid colour in a cell's middle.
constexpr int kJpegTolerance = 12;

// A decoded picture, rows top-down, red-green-blue.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture DecodeBmp(const std::string& bytes) {
  DecodedBmp decoded = DecodeBmpBytes(bytes);
  if (!decoded.ok) throw std::runtime_error("not a complete bottom-up 24-bit BMP");
  return {decoded.width, decoded.height, std::move(decoded.rgb)};
}

Picture DecodeJpeg(const std::string& bytes) {
  DecodedJpeg decoded = DecodeJpegBytes(bytes);
  if (!decoded.ok) throw std::runtime_error("not a JPEG");
  return {decoded.width, decoded.height, std::move(decoded.rgb)};
}

Picture DecodePng(const std::string& bytes) {
  DecodedPng decoded = DecodePngBytes(bytes);
  if (!decoded.ok) throw std::runtime_error("not an 8-bit RGB PNG");
  return {decoded.width, decoded.height, std::move(decoded.rgb)};
}

Picture DecodeAs(int filter, const std::string& bytes) {
  if (filter == kBmpFilter) return DecodeBmp(bytes);
  if (filter == kJpegFilter) return DecodeJpeg(bytes);
  return DecodePng(bytes);
}

// The start-of-frame marker of a JPEG stream (0xC0 baseline, 0xC2
// progressive, ...), or -1 when there is none before the scan.
int FrameMarker(const std::string& bytes) {
  size_t at = 2;
  while (at + 4 <= bytes.size() && uint8_t(bytes[at]) == 0xFF) {
    const int marker = uint8_t(bytes[at + 1]);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return marker;
    }
    if (marker == 0xDA) return -1;
    at += 2 + size_t(uint8_t(bytes[at + 2]) << 8 | uint8_t(bytes[at + 3]));
  }
  return -1;
}

std::string Describe(Rgb c) {
  std::ostringstream text;
  text << "(" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ")";
  return text.str();
}

// What the page shows at device pixel (x, y): the cells inside the page's
// content (`content_width` x `content_height` CSS pixels), white beyond.
Rgb ExpectedAt(int x, int y, int content_width, int content_height, int scale) {
  const int css_x = x / scale;
  const int css_y = y / scale;
  if (css_x >= content_width || css_y >= content_height) return kWhite;
  return PageColourAt(css_x, css_y);
}

// Every pixel against the page; lists the first differences and the rows
// they span, which usually tells a shifted tile from a missing one.
::testing::AssertionResult EveryPixelMatches(const Picture& picture, int content_width,
                                             int content_height, int scale = 1) {
  int64_t wrong = 0;
  int first_row = -1;
  int last_row = -1;
  std::ostringstream details;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb expected = ExpectedAt(x, y, content_width, content_height, scale);
      const Rgb actual = picture.At(x, y);
      if (actual == expected) continue;
      if (wrong < 5) {
        details << "\n  (" << x << ", " << y << "): " << Describe(actual) << " instead of "
                << Describe(expected);
      }
      if (first_row < 0) first_row = y;
      last_row = y;
      ++wrong;
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, in rows " << first_row << " to "
                                       << last_row << ":" << details.str();
}

// Each cell's middle (of the part inside the picture) against the page, as
// in EveryPixelMatches, within `tolerance`.
::testing::AssertionResult CellCentresMatch(const Picture& picture, int content_width,
                                            int content_height, int tolerance) {
  int wrong = 0;
  std::ostringstream details;
  for (int top = 0; top < picture.height; top += kCellSize) {
    for (int left = 0; left < picture.width; left += kCellSize) {
      const int x = (left + std::min(left + kCellSize, picture.width)) / 2;
      const int y = (top + std::min(top + kCellSize, picture.height)) / 2;
      const Rgb expected = ExpectedAt(x, y, content_width, content_height, 1);
      const Rgb actual = picture.At(x, y);
      if (std::abs(actual.red - expected.red) <= tolerance &&
          std::abs(actual.green - expected.green) <= tolerance &&
          std::abs(actual.blue - expected.blue) <= tolerance) {
        continue;
      }
      if (++wrong <= 5) {
        details << "\n  (" << x << ", " << y << "): " << Describe(actual) << " instead of "
                << Describe(expected);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " cell centres differ:" << details.str();
}

// How the test answers the save dialog.
struct DialogAnswer {
  std::string path;  // folder and name to choose
  int filter = kBmpFilter;
  bool accept = true;
  // Runs once the dialog has checked and taken the answer, before the
  // capture reads the choice.
  std::function<void()> when_answered = nullptr;
};

// What the dialog held when it was shown.
struct DialogProposal {
  int times_shown = 0;
  std::string file_name;
  std::string filter_name;
};

// Clicks the capture button and answers its save dialog; returns once the
// click's handler (and any report it showed) has finished.
DialogProposal ClickCapture(TForm1& form, const DialogAnswer& answer) {
  DialogProposal proposal;
  g_save_dialog_shown = [&proposal, &answer](Gtk::FileChooserDialog& dialog) {
    ++proposal.times_shown;
    if (answer.when_answered) {
      // The chooser stops a response it has yet to check; this runs only
      // for the one that goes through.
      dialog.signal_response().connect([&answer](int) { answer.when_answered(); });
    }
    // The chooser settles its folder and name once shown.
    Glib::signal_idle().connect_once([&dialog, &answer, &proposal] {
      proposal.file_name = dialog.get_filename();
      if (Glib::RefPtr<Gtk::FileFilter> filter = dialog.get_filter()) {
        proposal.filter_name = filter->get_name();
      }
      const std::filesystem::path path(answer.path);
      dialog.set_current_folder(path.parent_path().string());
      dialog.set_current_name(path.filename().string());
      dialog.set_filter(dialog.list_filters().at(size_t(answer.filter - 1)));
      const int response = answer.accept ? Gtk::RESPONSE_ACCEPT : Gtk::RESPONSE_CANCEL;
      dialog.response(response);
      // The chooser may set an answer aside while it still reads the folder
      // (more often on a loaded machine); answer again until it closes.
      // Tracking the dialog ends the retries when it is destroyed.
      Glib::signal_timeout().connect(sigc::track_obj(
                                         [&dialog, response] {
                                           dialog.response(response);
                                           return true;
                                         },
                                         dialog),
                                     250);
    });
  };
  // A dialog the test does not know of would wait for ever: cancel it.
  sigc::connection watchdog = Glib::signal_timeout().connect_seconds(
      [] {
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
          if (GTK_IS_DIALOG(window->gobj()) && window->get_visible()) {
            ADD_FAILURE() << "unexpected dialog: " << window->get_title();
            gtk_dialog_response(GTK_DIALOG(window->gobj()), GTK_RESPONSE_CANCEL);
          }
        }
        return true;
      },
      60);
  g_signal_emit_by_name(form.BtnToPic.gobj(), "clicked");
  watchdog.disconnect();
  g_save_dialog_shown = nullptr;
  return proposal;
}

// An answer choosing `name` in a new folder under `parent` that is removed
// once the dialog has taken the choice, so the save cannot create its file.
// (The chooser itself refuses a folder that is already gone.)
DialogAnswer VanishingFolderAnswer(const std::string& parent, const std::string& name) {
  const std::string folder = parent + "/gone";
  g_mkdir(folder.c_str(), 0700);
  return {folder + "/" + name, kBmpFilter, true, [folder] { g_rmdir(folder.c_str()); }};
}

class Capture : public ::testing::Test {
 protected:
  TForm1& form() {
    if (!running_) running_ = std::make_unique<RunningForm>(config_.path());
    return running_->form();
  }

  // Gives the browser area `width` pixels and waits for the view to follow.
  void SetWidth(int width) {
    form().ApplySimulatedWidth(width, std::to_string(width));
    ASSERT_TRUE(RunUntil([&] {
      return form().engine().widget().get_allocated_width() == ViewWidthFor(width) &&
             form().engine().EvaluateScript("window.innerWidth") ==
                 std::to_string(ViewWidthFor(width));
    })) << "view did not take the width "
        << width;
  }

  // Shows a generated page and checks it measures as generated.
  void Show(const BandPage& page) {
    const std::string file = pages_.File("page" + std::to_string(++page_count_) + ".html");
    WriteBytes(file, BandPageHtml(page));
    form();
    ASSERT_TRUE(running_->Load(FileUri(file)));
    // A page smaller than the view scrolls as far as the view shows, which
    // classic scroll bars narrow (overlaid ones, the default, do not).
    std::istringstream client(form().engine().EvaluateScript(
        "var s = document.scrollingElement; s.clientWidth + ' ' + s.clientHeight"));
    int client_width = 0;
    int client_height = 0;
    client >> client_width >> client_height;
    const PageMetrics metrics = form().engine().Measure();
    if (page.width > 0) {
      ASSERT_EQ(metrics.scroll_width, std::max(page.width, client_width));
    }
    ASSERT_EQ(metrics.scroll_height, std::max(page.height, client_height));
  }

  // The width of the view that the page can use.
  int ClientWidth() {
    const PageMetrics metrics = form().engine().Measure();
    return metrics.visible_width - metrics.scrollbar_width;
  }

  // Captures the shown page into `name` in the output folder and returns the file's bytes.
  std::string CaptureTo(const std::string& name, int filter) {
    const DialogProposal shown = ClickCapture(form(), {out_.File(name), filter});
    EXPECT_EQ(shown.times_shown, 1);
    return ReadBytes(out_.File(name));
  }

  // Whether the BMP file `name` is byte for byte the engine's own picture of
  // the whole document, written the same way.
  ::testing::AssertionResult EqualsEngineSnapshot(const std::string& name, int page_width,
                                                  int page_height, int scale = 1) {
    const Bitmap24 reference = form().engine().DrawFullDocument();
    std::FILE* file = std::fopen(out_.File("reference.bmp").c_str(), "wb");
    if (!file) return ::testing::AssertionFailure() << "cannot write the reference";
    WriteBmp(reference, file);
    std::fclose(file);
    const std::string expected = ReadBytes(out_.File("reference.bmp"));
    std::remove(out_.File("reference.bmp").c_str());
    if (ReadBytes(out_.File(name)) == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "differs from the engine's snapshot (" << reference.width() << " x "
           << reference.height() << "), which against the page has "
           << EveryPixelMatches(DecodeBmp(expected), page_width, page_height, scale).message();
  }

  TempDir config_;
  TempDir pages_;
  TempDir out_;
  std::unique_ptr<RunningForm> running_;
  int page_count_ = 0;
};

// -- Pictures of whole pages.

struct ModeCase {
  const char* name;
  bool standards;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class CaptureMode : public Capture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CaptureMode, BmpHoldsEveryPixelAndEqualsTheEngineSnapshot) {
  SetWidth(1400);
  Show({1800, 3000, GetParam().standards});
  // Start away from the top left, as a user would be.
  form().engine().ScrollTo(300, 1200);
  MessageBoxRecorder boxes;
  const Picture picture = DecodeBmp(CaptureTo("page.bmp", kBmpFilter));
  EXPECT_TRUE(boxes.texts().empty());
  ASSERT_EQ(picture.width, 1800);
  ASSERT_EQ(picture.height, 3000);
  EXPECT_TRUE(EveryPixelMatches(picture, 1800, 3000));

  EXPECT_TRUE(EqualsEngineSnapshot("page.bmp", 1800, 3000));
  // Shown from its top edge again, not where the grid ended.
  const PageMetrics after = form().engine().Measure();
  EXPECT_EQ(after.scroll_left, 0);
  EXPECT_EQ(after.scroll_top, 0);
}

TEST_P(CaptureMode, JpegIsBaselineOfThePageSizeAndColours) {
  SetWidth(1400);
  Show({1800, 3000, GetParam().standards});
  const std::string bytes = CaptureTo("page.jpg", kJpegFilter);
  EXPECT_EQ(FrameMarker(bytes), 0xC0);
  const Picture picture = DecodeJpeg(bytes);
  ASSERT_EQ(picture.width, 1800);
  ASSERT_EQ(picture.height, 3000);
  EXPECT_TRUE(CellCentresMatch(picture, 1800, 3000, kJpegTolerance));
}

INSTANTIATE_TEST_SUITE_P(CaptureModes, CaptureMode,
                         ::testing::Values(ModeCase{"Standards", true}, ModeCase{"Quirks", false}),
                         [](const auto& test) { return std::string(test.param.name); });

struct SizeCase {
  const char* name;
  int width;  // simulated width
  BandPage page;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class CaptureSize : public Capture, public ::testing::WithParamInterface<SizeCase> {};

// A page smaller than the view is pictured at the view's size, white around
// it; larger pages at their own size, to the last row and column.
TEST_P(CaptureSize, BmpCoversThePageExactly) {
  const SizeCase& c = GetParam();
  SetWidth(c.width);
  Show(c.page);
  const PageMetrics metrics = form().engine().Measure();
  const Picture picture = DecodeBmp(CaptureTo("page.bmp", kBmpFilter));
  ASSERT_EQ(picture.width, metrics.scroll_width);
  ASSERT_EQ(picture.height, metrics.scroll_height);
  EXPECT_TRUE(EveryPixelMatches(picture, c.page.width, c.page.height));
}

INSTANTIATE_TEST_SUITE_P(
    CapturePages, CaptureSize,
    ::testing::Values(SizeCase{"SmallerThanTheView", 1400, {600, 400, true}},
                      SizeCase{"BeyondTheSurfaceLimit", 1400, {1800, 40000, true}},
                      SizeCase{"WiderThanANarrowView", 640, {1800, 3000, false}},
                      SizeCase{"WiderButShorterThanTheView", 1400, {3000, 500, true}},
                      // Odd sizes cut the last cells and pad the BMP rows.
                      SizeCase{"OddSizes", 1024, {1799, 2001, true}}),
    [](const auto& test) { return std::string(test.param.name); });

class CaptureWidth : public Capture, public ::testing::WithParamInterface<int> {};

// A page as wide as its view is pictured at the view's width: the simulated
// width less the frames, and less a scroll bar where the desktop uses
// classic ones (none with the default overlaid bars).
TEST_P(CaptureWidth, PictureIsAsWideAsTheLaidOutPage) {
  const int width = GetParam();
  SetWidth(width);
  Show({0, 1500, true});
  // SetWidth has given the view ViewWidthFor(width).
  const int page_width = ClientWidth();
  const Picture picture = DecodeBmp(CaptureTo("page.bmp", kBmpFilter));
  ASSERT_EQ(picture.width, page_width);
  ASSERT_EQ(picture.height, 1500);
  EXPECT_TRUE(EveryPixelMatches(picture, page_width, 1500));
}

INSTANTIATE_TEST_SUITE_P(CaptureWidths, CaptureWidth,
                         ::testing::Values(1400, 1024, 800, 640, 1600, 2048, 2560, 500));

TEST_F(Capture, BmpHeaderFieldsAreExact) {
  SetWidth(1024);
  Show({1799, 1201, true});
  const std::string bytes = CaptureTo("page.bmp", kBmpFilter);
  // Rows of 1799 * 3 = 5397 bytes, padded to 5400.
  const uint32_t image_size = 5400 * 1201;
  const DecodedBmp bmp = DecodeBmpBytes(bytes);
  ASSERT_TRUE(bmp.ok);
  EXPECT_EQ(bmp.file_size, 54 + image_size);
  EXPECT_EQ(bytes.size(), 54 + image_size);
  EXPECT_EQ(bmp.reserved, 0u);
  EXPECT_EQ(bmp.data_offset, 54u);
  EXPECT_EQ(bmp.info_size, 40u);
  EXPECT_EQ(bmp.width, 1799);
  EXPECT_EQ(bmp.height, 1201);  // positive: bottom-up rows
  EXPECT_EQ(bmp.planes, 1);
  EXPECT_EQ(bmp.bits, 24);
  EXPECT_EQ(bmp.compression, 0u);
  EXPECT_EQ(bmp.image_size, image_size);
  EXPECT_TRUE(bmp.zero_padding);
  // The bottom row comes first.
  const Rgb bottom_left = PageColourAt(0, 1200);
  EXPECT_EQ(uint8_t(bytes[54]), bottom_left.blue);
  EXPECT_EQ(uint8_t(bytes[55]), bottom_left.green);
  EXPECT_EQ(uint8_t(bytes[56]), bottom_left.red);
}

// On a doubled display the picture has the page's device pixels.
// The display's scale is the process's.
ORVANTIS_OWN_PROCESS("Capture.DoubledDisplayGivesTwiceTheCssSize");

TEST_F(Capture, DoubledDisplayGivesTwiceTheCssSize) {
  DoubledDisplay doubled;
  if (!doubled.active()) GTEST_SKIP() << "needs an X11 display";
  SetWidth(1400);
  Show({1800, 3000, true});
  ASSERT_EQ(form().engine().DeviceScale(), 2);
  const Picture picture = DecodeBmp(CaptureTo("page.bmp", kBmpFilter));
  ASSERT_EQ(picture.width, 3600);
  ASSERT_EQ(picture.height, 6000);
  EXPECT_TRUE(EveryPixelMatches(picture, 1800, 3000, 2));
  EXPECT_TRUE(EqualsEngineSnapshot("page.bmp", 1800, 3000, 2));
}

// -- The save dialog's choices.

struct FormatCase {
  const char* name;
  const char* file_name;  // as typed
  int filter;             // as chosen
  const char* saved_name;
  int saved_format;  // as a filter index
  const char* magic;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class CaptureFormat : public Capture, public ::testing::WithParamInterface<FormatCase> {};

// A typed extension of a format decides it, so the file holds what its name
// says; the filter decides for any other name, and adds its extension.
TEST_P(CaptureFormat, TypedExtensionElseTheFilterChoosesTheFormat) {
  SetWidth(1400);
  Show({1200, 1500, true});
  CaptureTo(GetParam().file_name, GetParam().filter);
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{GetParam().saved_name});
  const std::string saved = ReadBytes(out_.File(GetParam().saved_name));
  ASSERT_EQ(saved.substr(0, 2), GetParam().magic);
  const Picture picture = DecodeAs(GetParam().saved_format, saved);
  EXPECT_EQ(picture.width, ClientWidth());
  EXPECT_EQ(picture.height, 1500);
  EXPECT_TRUE(CellCentresMatch(picture, 1200, 1500, kJpegTolerance));
}

INSTANTIATE_TEST_SUITE_P(CaptureFilters, CaptureFormat,
                         ::testing::Values(FormatCase{"BmpNameUnderJpegFilter", "x.bmp",
                                                      kJpegFilter, "x.bmp", kBmpFilter, "BM"},
                                           FormatCase{"PngNameUnderBmpFilter", "x.png", kBmpFilter,
                                                      "x.png", kPngFilter, "\x89P"},
                                           FormatCase{"JpegNameUnderPngFilter", "x.JPEG",
                                                      kPngFilter, "x.JPEG", kJpegFilter,
                                                      "\xFF\xD8"},
                                           FormatCase{"OtherExtensionUnderBmpFilter", "x.v2",
                                                      kBmpFilter, "x.v2.bmp", kBmpFilter, "BM"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Capture, PngHoldsThePixelsOfTheBmpAndIsProposedNext) {
  SetWidth(1400);
  Show({1800, 3000, true});
  const Picture bmp = DecodeBmp(CaptureTo("page.bmp", kBmpFilter));
  const Picture png = DecodePng(CaptureTo("page.png", kPngFilter));
  ASSERT_EQ(png.width, bmp.width);
  ASSERT_EQ(png.height, bmp.height);
  EXPECT_TRUE(png.rgb == bmp.rgb);
  EXPECT_TRUE(EveryPixelMatches(png, 1800, 3000));

  const DialogProposal next =
      ClickCapture(form(), {out_.File("other.bmp"), kBmpFilter, /*accept=*/false});
  EXPECT_EQ(next.file_name, out_.File("page.png"));
  EXPECT_EQ(next.filter_name, "*.png");
}

TEST_F(Capture, NameWithoutExtensionGetsTheFiltersOne) {
  SetWidth(1400);
  Show({1200, 1500, true});
  ClickCapture(form(), {out_.File("plain"), kJpegFilter});
  ClickCapture(form(), {out_.File("other"), kPngFilter});
  EXPECT_EQ(out_.Entries(), (std::vector<std::string>{"other.png", "plain.jpg"}));
}

TEST_F(Capture, SecondDialogProposesTheFirstChoice) {
  SetWidth(1400);
  Show({1200, 1500, true});
  const DialogProposal first = ClickCapture(form(), {out_.File("first.jpg"), kJpegFilter});
  EXPECT_EQ(first.filter_name, "*.bmp");  // the first opening starts with BMP
  ASSERT_TRUE(Exists(out_.File("first.jpg")));
  const DialogProposal second =
      ClickCapture(form(), {out_.File("other.bmp"), kBmpFilter, /*accept=*/false});
  EXPECT_EQ(second.file_name, out_.File("first.jpg"));
  EXPECT_EQ(second.filter_name, "*.jpg");
  // A cancelled dialog changes neither.
  const DialogProposal third =
      ClickCapture(form(), {out_.File("other.bmp"), kBmpFilter, /*accept=*/false});
  EXPECT_EQ(third.file_name, out_.File("first.jpg"));
  EXPECT_EQ(third.filter_name, "*.jpg");
}

TEST_F(Capture, CancelLeavesThePageWhereItWasAndWritesNothing) {
  SetWidth(1400);
  Show({1800, 3000, true});
  const ScrollPosition before = form().engine().ScrollTo(250, 1300);
  ASSERT_EQ(before, (ScrollPosition{250, 1300}));
  MessageBoxRecorder boxes;
  const DialogProposal shown =
      ClickCapture(form(), {out_.File("x.bmp"), kBmpFilter, /*accept=*/false});
  EXPECT_EQ(shown.times_shown, 1);
  RunFor(100);
  const PageMetrics after = form().engine().Measure();
  EXPECT_EQ(after.scroll_left, 250);
  EXPECT_EQ(after.scroll_top, 1300);
  EXPECT_TRUE(out_.Entries().empty());
  EXPECT_TRUE(boxes.texts().empty());
}

// -- Progress and stop.

struct StopCase {
  const char* name;
  bool by_key;  // Esc rather than the 取消 button
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class CaptureStop : public Capture, public ::testing::WithParamInterface<StopCase> {};

// Stopped in the middle of a long capture: the file that was there is kept
// and nothing else is left, nothing is reported, the page is at its top and
// the window takes input again. Until then the other keys did nothing, and
// the progress moved no control. The next capture is not stopped.
TEST_P(CaptureStop, KeepsTheOldFileAndGivesTheWindowBack) {
  SetWidth(1024);
  Show({0, 20000, true});
  WriteBytes(out_.File("x.bmp"), "old content");
  form().engine().ScrollTo(0, 6000);
  Gtk::Widget& view = form().engine().widget();
  const Gdk::Rectangle view_before = view.get_allocation();
  int refreshes = 0;
  form().ToolButton5.signal_clicked().connect([&refreshes] { ++refreshes; });
  double fraction_at_stop = -1;
  bool cancel_took_input = false;
  bool view_moved = false;
  sigc::connection watch =
      form().CaptureProgress1.bar().property_fraction().signal_changed().connect([&] {
        const double fraction = form().CaptureProgress1.fraction();
        if (fraction <= 0 || fraction_at_stop >= 0) return;
        fraction_at_stop = fraction;
        cancel_took_input = form().CaptureProgress1.cancel_button().is_sensitive();
        view_moved = view.get_allocation() != view_before;
        PressKey(form(), GDK_KEY_F5);
        PressKey(form(), GDK_KEY_l, GDK_CONTROL_MASK);
        if (GetParam().by_key) {
          PressKey(form(), GDK_KEY_Escape);
        } else {
          form().CaptureProgress1.cancel_button().clicked();
        }
      });
  MessageBoxRecorder boxes;
  ClickCapture(form(), {out_.File("x.bmp"), kBmpFilter});
  watch.disconnect();
  EXPECT_GT(fraction_at_stop, 0);
  EXPECT_LT(fraction_at_stop, 0.5) << "stopped late";
  EXPECT_TRUE(cancel_took_input);
  EXPECT_FALSE(view_moved);
  EXPECT_EQ(refreshes, 0);
  EXPECT_NE(form().get_focus(), form().CmbURL.get_entry());
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(ReadBytes(out_.File("x.bmp")) == "old content");
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{"x.bmp"});
  EXPECT_EQ(form().engine().Measure().scroll_top, 0);
  EXPECT_TRUE(form().BtnToPic.is_sensitive());
  EXPECT_TRUE(form().CmbURL.is_sensitive());
  EXPECT_FALSE(form().CaptureProgress1.running());
  EXPECT_EQ(form().CaptureProgress1.saved_text(), "");

  const Picture picture = DecodeBmp(CaptureTo("x.bmp", kBmpFilter));
  EXPECT_EQ(picture.height, 20000);
  EXPECT_TRUE(boxes.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(CaptureStops, CaptureStop,
                         ::testing::Values(StopCase{"CancelButton", false},
                                           StopCase{"Escape", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The bar rises to its end, and the saved picture is named once it is done.
TEST_F(Capture, ProgressReachesTheEndAndTheSaveIsNamed) {
  SetWidth(1024);
  Show({1200, 5000, true});
  std::vector<double> fractions;
  sigc::connection watch =
      form().CaptureProgress1.bar().property_fraction().signal_changed().connect(
          [&] { fractions.push_back(form().CaptureProgress1.fraction()); });
  const Picture picture = DecodeBmp(CaptureTo("long page.bmp", kBmpFilter));
  watch.disconnect();
  ASSERT_GE(fractions.size(), 3u);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  EXPECT_FALSE(form().CaptureProgress1.running());
  const std::string saved = form().CaptureProgress1.saved_text();
  const std::string expected = "已保存 long page.bmp：" + std::to_string(picture.width) + " × " +
                               std::to_string(picture.height) + " 像素，用时 ";
  EXPECT_EQ(saved.rfind(expected, 0), 0u) << saved;
  EXPECT_EQ(saved.substr(saved.size() - 4), " 秒") << saved;
  EXPECT_EQ(picture.height, 5000);
}

// The saved line gives the picture as written: here the content of a box
// the capture lays out at its whole height, not the document around it.
TEST_F(Capture, TheSavedLineGivesThePictureOfAPageScrollingInsideABox) {
  SetWidth(1024);
  const std::string file = pages_.File("box.html");
  WriteBytes(file,
             "<!doctype html><html><head><style>"
             "html, body { margin: 0; height: 100%; overflow: hidden; }"
             "#box { height: 100%; overflow: auto; }"
             "#content { height: 4000px; background: linear-gradient(#f00, #00f); }"
             "</style></head><body><div id='box'><div id='content'></div></div></body></html>");
  form();
  ASSERT_TRUE(running_->Load(FileUri(file)));
  const Picture picture = DecodeBmp(CaptureTo("box.bmp", kBmpFilter));
  EXPECT_EQ(picture.height, 4000);
  const std::string expected = "已保存 box.bmp：" + std::to_string(picture.width) + " × " +
                               std::to_string(picture.height) + " 像素，用时 ";
  const std::string saved = form().CaptureProgress1.saved_text();
  EXPECT_EQ(saved.rfind(expected, 0), 0u) << saved;
}

// -- Failures.

TEST_F(Capture, ExistingFileIsReplaced) {
  SetWidth(1400);
  Show({1200, 1500, true});
  WriteBytes(out_.File("x.bmp"), "old content");
  const Picture picture = DecodeBmp(CaptureTo("x.bmp", kBmpFilter));
  ASSERT_EQ(picture.width, ClientWidth());
  EXPECT_TRUE(EveryPixelMatches(picture, 1200, 1500));
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{"x.bmp"});
}

// The folder vanishes between the choice and the save: the general error
// report names the file, and nothing is left behind.
TEST_F(Capture, MissingFolderIsReportedAndNothingIsWritten) {
  SetWidth(1400);
  Show({1200, 1500, true});
  const DialogAnswer answer = VanishingFolderAnswer(out_.path(), "x.bmp");
  ASSERT_TRUE(Exists(out_.File("gone")));
  MessageBoxRecorder boxes;
  ClickCapture(form(), answer);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_ERROR));
  EXPECT_EQ(boxes.titles()[0], "Orvantis");
  const std::string prefix = "无法写入图片文件 \"" + out_.File("gone/x.bmp") + "\"：";
  EXPECT_EQ(boxes.texts()[0].rfind(prefix, 0), 0u) << boxes.texts()[0];
  EXPECT_GT(boxes.texts()[0].size(), prefix.size() + 1) << "no reason given";
  EXPECT_EQ(boxes.texts()[0].back(), '.');
  EXPECT_TRUE(out_.Entries().empty());
}

// JPEG cannot hold the page: the clear refusal, and the file that was
// there stays as it was, with no temporary file left beside it.
TEST_F(Capture, PageTooTallForJpegIsRefusedAndTheOldFileKept) {
  SetWidth(1400);
  Show({0, 66000, true});
  WriteBytes(out_.File("x.jpg"), "old content");
  form().engine().ScrollTo(0, 30000);
  MessageBoxRecorder boxes;
  ClickCapture(form(), {out_.File("x.jpg"), kJpegFilter});
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "页面过长，JPEG 格式最多 65500 像素，请选择 *.png 或 *.bmp.");
  EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_ERROR));
  EXPECT_EQ(ReadBytes(out_.File("x.jpg")), "old content");
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{"x.jpg"});
  EXPECT_EQ(form().engine().Measure().scroll_top, 0);
}

// A web process that has died is reported, not taken for an empty page.
// No later test should meet the engine after it.
ORVANTIS_OWN_PROCESS("Capture.DeadWebProcessIsReportedAndNothingIsWritten");

TEST_F(Capture, DeadWebProcessIsReportedAndNothingIsWritten) {
  SetWidth(1024);
  Show({1200, 1500, true});
  form().engine().TerminateWebProcess();
  MessageBoxRecorder boxes;
  ClickCapture(form(), {out_.File("x.bmp"), kBmpFilter});
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.types()[0], int(Gtk::MESSAGE_ERROR));
  EXPECT_EQ(boxes.texts()[0], "网页进程已终止，请刷新页面后再试.");
  EXPECT_TRUE(out_.Entries().empty());
  EXPECT_TRUE(form().get_sensitive());
}

// Input is kept away while the capture runs the main loop, and comes back
// after a save and after a failure alike.
TEST_F(Capture, WindowTakesInputAgainAfterEachCapture) {
  SetWidth(1400);
  Show({1800, 3000, true});
  bool seen_insensitive = false;
  sigc::connection probe = Glib::signal_timeout().connect(
      [&] {
        if (!form().BtnToPic.is_sensitive()) seen_insensitive = true;
        return true;
      },
      2);
  MessageBoxRecorder boxes;
  ClickCapture(form(), {out_.File("x.bmp"), kBmpFilter});
  EXPECT_TRUE(seen_insensitive);
  EXPECT_TRUE(form().BtnToPic.is_sensitive());
  EXPECT_TRUE(form().CmbURL.is_sensitive());
  EXPECT_TRUE(Exists(out_.File("x.bmp")));

  seen_insensitive = false;
  ClickCapture(form(), VanishingFolderAnswer(out_.path(), "y.bmp"));
  probe.disconnect();
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(seen_insensitive);
  EXPECT_TRUE(form().BtnToPic.is_sensitive());
  EXPECT_TRUE(form().CmbURL.is_sensitive());
  EXPECT_EQ(out_.Entries(), std::vector<std::string>{"x.bmp"});
}

}  // namespace
}  // namespace orvantis::testing
