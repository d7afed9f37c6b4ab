// `orvantis compare` run as a user runs it: one JSON line per pair, the exit
// status, the diff pictures, the refusals; a real pair of captures of a page
// before and after a paragraph was added near its top; and the capture
// command comparing its new pictures with earlier ones.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/texts.h"
#include "integration/command_run.h"
#include "integration/test_server.h"
#include "page_picture.h"
#include "picture/image_file.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::CommandResult;
using testing::ReadBytes;
using testing::RenderPage;
using testing::RunProgram;
using testing::TempDir;
using testing::TestServer;
using testing::TextLines;
using testing::WriteBytes;

// One report line: its status, its regions' kinds, and the text members.
struct Line {
  // The text members hold "null" for a JSON null and "<absent>" for a missing member, so a test
  // can tell the two apart.
  std::string before;
  std::string after;
  std::string status;
  // In the order of the report's regions; empty when it lists none.
  std::vector<std::string> kinds;
  std::string diff;
  std::string side_by_side;
  std::string error;
  // Stays -1 when the report has null or no such member.
  int64_t after_height = -1;
};

// The string is copied out, since the node and its text belong to the parser that the caller
// frees.
std::string TextMember(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  if (node == nullptr) return "<absent>";
  return JSON_NODE_HOLDS_NULL(node) ? "null" : json_node_get_string(node);
}

// Each line of standard output has to be JSON: unlike ReportsOn, this does not pass over plain
// text, so a stray message there fails the test.
std::vector<Line> Lines(const CommandResult& result) {
  std::vector<Line> lines;
  std::istringstream out(result.out);
  std::string text;
  while (std::getline(out, text)) {
    // Freed at the end of each turn of the loop, and `object` with it; what the tests need is
    // copied into `line` before then.
    g_autoptr(JsonParser) parser = json_parser_new();
    if (!json_parser_load_from_data(parser, text.c_str(), -1, nullptr)) {
      ADD_FAILURE() << "not JSON: " << text;
      continue;
    }
    JsonObject* object = json_node_get_object(json_parser_get_root(parser));
    Line line;
    line.before = TextMember(object, "before");
    line.after = TextMember(object, "after");
    line.status = TextMember(object, "status");
    line.diff = TextMember(object, "diff");
    line.side_by_side = TextMember(object, "side_by_side");
    line.error = TextMember(object, "error");
    JsonNode* height = json_object_get_member(object, "after_height");
    if (height && !JSON_NODE_HOLDS_NULL(height)) line.after_height = json_node_get_int(height);
    JsonArray* regions = json_object_get_array_member(object, "regions");
    for (guint i = 0; i < json_array_get_length(regions); ++i) {
      line.kinds.push_back(
          json_object_get_string_member(json_array_get_object_element(regions, i), "kind"));
    }
    // Presence alone is checked, whatever the status: a line for an added or failed pair has to
    // carry these members too, if only as null.
    for (const char* member : {"before_width", "before_height", "after_width", "changed_pixels",
                               "milliseconds", "width_changed"}) {
      EXPECT_TRUE(json_object_has_member(object, member)) << member;
    }
    lines.push_back(line);
  }
  return lines;
}

// Builds one pair for each outcome, so a single run shows the five statuses, their order, and
// which of them get pictures.
TEST(CompareCommand, ReportsEveryPairOfTwoFolders) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("old/sub"));
  fs::create_directories(dir.File("new/sub"));
  const Bitmap24 page = RenderPage(300, TextLines(60));
  SaveImage(page, dir.File("old/same.png"), ImageFormat::kPng);
  SaveImage(page, dir.File("new/same.png"), ImageFormat::kJpeg);  // by its bytes, not its name
  SaveImage(page, dir.File("old/sub/moved.png"), ImageFormat::kPng);
  std::vector<int> with_banner = TextLines(60);
  // One more entry at index 3 pushes the later ones down. A comparison by position would find
  // nearly everything below it changed; the test expects a single inserted region.
  with_banner.insert(with_banner.begin() + 3, -1);
  SaveImage(RenderPage(300, with_banner), dir.File("new/sub/moved.png"), ImageFormat::kBmp);
  // Has no partner in "new", as added.bmp below has none in "old".
  SaveImage(page, dir.File("old/gone.png"), ImageFormat::kPng);
  SaveImage(page, dir.File("new/added.bmp"), ImageFormat::kBmp);
  SaveImage(page, dir.File("old/cut.png"), ImageFormat::kPng);
  const std::string whole = ReadBytes(dir.File("old/cut.png"));
  // The first half of a good file: it begins as a picture and ends too early, which has to fail
  // this pair without stopping the others.
  WriteBytes(dir.File("new/cut.png"), whole.substr(0, whole.size() / 2));

  // Both kinds of picture are asked for, so their absence for the equal pair means something.
  const CommandResult result =
      RunProgram({"compare", "old", "new", "-o", "diffs", "--side-by-side"}, dir.path());
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const std::vector<Line> lines = Lines(result);
  // Four names in each folder, three of them shared, make five pairs. The indexes below rely on
  // the order by relative path: added.bmp, cut.png, gone.png, same.png, sub/moved.png.
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[0].status, "added");
  EXPECT_EQ(lines[0].before, "null");
  EXPECT_EQ(lines[0].after, "new/added.bmp");
  // A picture without a partner is still opened for its size.
  EXPECT_EQ(lines[0].after_height, page.height());
  EXPECT_EQ(lines[1].status, "failed");
  // The message has to name the file at fault as well as the reason, since either half of the pair
  // could be the broken one.
  EXPECT_NE(lines[1].error.find("new/cut.png"), std::string::npos) << lines[1].error;
  EXPECT_NE(lines[1].error.find(texts::kPictureCutShort), std::string::npos) << lines[1].error;
  EXPECT_EQ(lines[2].status, "removed");
  EXPECT_EQ(lines[2].after, "null");
  EXPECT_EQ(lines[3].status, "same");
  EXPECT_EQ(lines[3].diff, "null");
  EXPECT_EQ(lines[3].side_by_side, "null");
  EXPECT_EQ(lines[4].status, "changed");
  EXPECT_EQ(lines[4].kinds, std::vector<std::string>{"inserted"});
  // The subfolder and the whole file name are kept, with the ending added: "sub/moved.png" becomes
  // "sub/moved.png.diff.png".
  EXPECT_EQ(lines[4].diff, "diffs/sub/moved.png.diff.png");
  EXPECT_TRUE(fs::is_regular_file(dir.File("diffs/sub/moved.png.diff.png")));
  EXPECT_EQ(lines[4].side_by_side, "diffs/sub/moved.png.sides.png");
  EXPECT_TRUE(fs::is_regular_file(dir.File("diffs/sub/moved.png.sides.png")));
  // An equal pair leaves no pictures behind, in line with the two nulls in its report.
  EXPECT_FALSE(fs::exists(dir.File("diffs/same.png.sides.png")));
  EXPECT_FALSE(fs::exists(dir.File("diffs/same.png.diff.png")));

  // The same pictures alone: exit status 0.
  const CommandResult same = RunProgram({"compare", "old/same.png", "new/same.png"}, dir.path());
  // The folder run ended with 1, so this shows that the status follows the outcome. The PNG and
  // the JPEG hold the same page and count as the same.
  EXPECT_EQ(same.exit_status, 0) << same.err;
  ASSERT_EQ(Lines(same).size(), 1u);
  EXPECT_EQ(Lines(same)[0].status, "same");
}

TEST(CompareCommand, RefusesCommandLinesItCannotRun) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("folder"));
  // The file exists, so a missing path is not what gets these lines refused.
  WriteBytes(dir.File("a.png"), "x");
  // In turn: one path missing, a folder paired with a file, a threshold out of range, an unknown
  // option, and an option that lacks the one it depends on.
  const std::vector<std::vector<std::string>> cases = {
      {"compare", "a.png"},
      {"compare", "folder", "a.png"},
      {"compare", "a.png", "a.png", "--threshold", "300"},
      {"compare", "--no-such-option", "a.png", "a.png"},
      {"compare", "a.png", "a.png", "--side-by-side"},  // no folder for it
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const CommandResult result = RunProgram(args, dir.path());
    // Status 2 keeps a refused command line apart from 1, which a run with differences gives.
    // Standard output stays empty, so a reader of the JSON lines gets none.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(texts::kCompareUsageHint), std::string::npos) << result.err;
  }
}

// Two folders of pictures, one pair changed, under `dir`.
void MakeChangedPair(const TempDir& dir) {
  // a.png is equal on both sides and b.png has one entry more in "new", so a comparison of the two
  // folders ends with 1 even when nothing goes wrong.
  std::filesystem::create_directories(dir.File("old"));
  std::filesystem::create_directories(dir.File("new"));
  const Bitmap24 page = RenderPage(300, TextLines(60));
  std::vector<int> with_banner = TextLines(60);
  with_banner.insert(with_banner.begin() + 3, -1);
  for (const char* name : {"a.png", "b.png"}) {
    SaveImage(page, dir.File(std::string("old/") + name), ImageFormat::kPng);
  }
  SaveImage(page, dir.File("new/a.png"), ImageFormat::kPng);
  SaveImage(RenderPage(300, with_banner), dir.File("new/b.png"), ImageFormat::kPng);
}

// A reader that has gone (`... | head -1`): the command says so once, still
// writes its report, leaves none of its scratch files and ends with 1, not
// by SIGPIPE.
TEST(CompareCommand, ClosedStandardOutputStillWritesTheReport) {
  TempDir dir;
  MakeChangedPair(dir);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Closed before the program starts, so its first write already finds no reader and the outcome
  // does not hang on timing.
  close(out[0]);
  // Standard error goes to a file, which can be read after the program has ended without a second
  // pipe to drain.
  const int err = open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const char* argv[] = {ORVANTIS_BINARY_PATH, "compare", "old",  "new",
                        "--report",           "r.html",  nullptr};
  GPid pid = 0;
  // RunProgram would read the output to its end, so the program is started by hand here.
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to waitpid below; without it the exit status would
  // be lost.
  ASSERT_TRUE(g_spawn_async_with_fds(dir.path().c_str(), const_cast<char**>(argv), nullptr,
                                     G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, -1, out[1],
                                     err, nullptr));
  close(out[1]);
  close(err);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string said = ReadBytes(dir.File("err"));
  // Tells an ordinary exit from a death by SIGPIPE, which has no exit status to look at.
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << ": " << said;
  // The changed pair gives 1 as well, so it is the message checked next that shows the lost output
  // was noticed.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(said.find(texts::kCliStandardOutputFailed), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("r.html")));
  // The folder is named after the report, r.html giving r_files, and has to exist or the iterator
  // throws. A result of 0 from rfind means that the name begins with "pair", as the scratch files
  // do.
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("r_files"))) {
    EXPECT_NE(entry.path().filename().string().rfind("pair", 0), 0u) << entry.path();
  }
}

// Another user's links where the comparison writes: in a shared, sticky
// folder (as /tmp) the report's folder or the diff folder as a link is
// refused before anything is written; in that user's own folder, a link at
// a thumbnail's name is replaced, not written through. Root only, to give
// a link to another user.
TEST(CompareCommand, WritesNothingThroughAnotherUsersLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  // Need not belong to an account: the system takes the bare number. It only has to differ from
  // root's.
  constexpr uid_t kOtherUser = 4242;
  TempDir dir;
  TempDir elsewhere;
  MakeChangedPair(dir);
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("shared"));
  // Set by chmod because the mode of a newly created folder is cut down by the umask. The leading
  // 1 is the sticky bit.
  ASSERT_EQ(chmod(dir.File("shared").c_str(), 01777), 0);
  // The bait: its contents and the listing of its folder show whether something was written
  // through a link.
  WriteBytes(elsewhere.File("precious.png"), "precious");
  const auto plant = [&](const std::string& at, const std::string& to) {
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the target.
    ASSERT_EQ(lchown(at.c_str(), kOtherUser, kOtherUser), 0);
  };
  // The names the two runs below will use: r_files goes with shared/r.html, and diffs is the
  // folder given to -o.
  plant(dir.File("shared/r_files"), elsewhere.path());
  plant(dir.File("shared/diffs"), elsewhere.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compare", "old", "new", "--report", "shared/r.html"},
        std::vector<std::string>{"compare", "old", "new", "-o", "shared/diffs"}}) {
    SCOPED_TRACE(args.back());
    const CommandResult result = RunProgram(args, dir.path());
    EXPECT_EQ(result.exit_status, 1);
    // No report line either: the refusal comes before a pair is reported.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(texts::kWriteTargetUntrustedLink), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.File("shared/r.html")));
    // Still the bait alone, so no picture went through the link into the other folder.
    EXPECT_EQ(elsewhere.Entries(), std::vector<std::string>{"precious.png"});
  }

  // The other user's own folder, with links at the names a report uses.
  fs::create_directories(dir.File("theirs/r_files"));
  // Both the scratch names and the numbered thumbnail names are covered, for the first and the
  // second pair.
  for (const char* name : {"pair0-before.png", "pair1-before.png", "pair1-after.png",
                           "pair1-diff.png", "0001-before.png", "0002-after.png"}) {
    plant(dir.File(std::string("theirs/r_files/") + name), elsewhere.File("precious.png"));
  }
  // Unlike "shared", this folder is not sticky and belongs to the owner of the links, so the run
  // is expected to go ahead and not to refuse.
  ASSERT_EQ(chown(dir.File("theirs/r_files").c_str(), kOtherUser, kOtherUser), 0);
  const CommandResult result =
      RunProgram({"compare", "old", "new", "--report", "theirs/r.html"}, dir.path());
  // Here 1 stands for the changed pair: the report is written all the same.
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_TRUE(fs::is_regular_file(dir.File("theirs/r.html")));
  EXPECT_EQ(ReadBytes(elsewhere.File("precious.png")), "precious");
  // symlink_status looks at the entry itself. Following it would find a regular file behind a link
  // left in place, and the check would pass without the link having been replaced.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("theirs/r_files/0001-before.png"))));
}

// A page of paragraphs, with one more near the top when `added`.
std::string ParagraphPage(bool added) {
  std::ostringstream html;
  html << "<!doctype html><html><head><style>body { margin: 20px; font: 16px sans-serif; }"
          "</style></head><body>";
  for (int i = 0; i < 80; ++i) {
    // Stands after paragraphs 0, 1 and 2 and before paragraph 3, which makes it the fourth on the
    // page.
    if (added && i == 3) html << "<p style='color: #063'>A paragraph added after the third.</p>";
    // The number and its multiple make each paragraph's text its own, so a shifted paragraph has
    // one right match: paragraph 5 says 35, paragraph 6 says 42.
    html << "<p>Paragraph " << i << ": the quick brown fox jumps over " << i * 7
         << " lazy dogs.</p>";
  }
  html << "</body></html>";
  return html.str();
}

TEST(CompareCommand, RealCapturesBeforeAndAfterAParagraphWasAdded) {
  TestServer server;
  server.AddPage("/before.html", ParagraphPage(false));
  server.AddPage("/after.html", ParagraphPage(true));
  TempDir dir;
  for (const char* name : {"before", "after"}) {
    // The same width for both pages keeps the lines wrapping alike, so the added paragraph is the
    // only difference.
    const CommandResult capture =
        RunProgram({"capture", "-w", "800", "-o", std::string(name) + ".png",
                    server.Url(std::string("/") + name + ".html")},
                   dir.path());
    // Stops the test here, as the comparison needs both files.
    ASSERT_EQ(capture.exit_status, 0) << capture.err;
  }
  const CommandResult result = RunProgram({"compare", "before.png", "after.png"}, dir.path());
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const std::vector<Line> lines = Lines(result);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].status, "changed");
  // Everything under the new paragraph moved down and is matched there.
  EXPECT_EQ(lines[0].kinds, std::vector<std::string>{"inserted"}) << result.out;
}

// The "compare" member of a capture's report line: with, status, kinds.
std::vector<std::string> CaptureComparison(const CommandResult& result) {
  g_autoptr(JsonParser) parser = json_parser_new();
  // Only the first report line is read. Without a line break, find gives npos and substr takes the
  // whole text.
  const std::string line = result.out.substr(0, result.out.find('\n'));
  if (!json_parser_load_from_data(parser, line.c_str(), -1, nullptr)) {
    ADD_FAILURE() << "not JSON: " << result.out;
    return {};
  }
  JsonObject* report = json_node_get_object(json_parser_get_root(parser));
  // Lets a test show that a capture run without --compare-with says nothing about a comparison.
  if (!json_object_has_member(report, "compare")) return {"<absent>"};
  JsonObject* compare = json_object_get_object_member(report, "compare");
  // The path and the status come first, then one entry for each region, so an equal pair gives
  // just two entries.
  std::vector<std::string> found = {TextMember(compare, "with"), TextMember(compare, "status")};
  JsonArray* regions = json_object_get_array_member(compare, "regions");
  for (guint i = 0; i < json_array_get_length(regions); ++i) {
    found.push_back(
        json_object_get_string_member(json_array_get_object_element(regions, i), "kind"));
  }
  return found;
}

// One command for a visual check: each new capture is compared with the
// earlier capture of the same name, and the run fails when any differs.
TEST(CompareCommand, CaptureComparesWithTheEarlierPictures) {
  TestServer server;
  server.AddPage("/before.html", ParagraphPage(false));
  server.AddPage("/after.html", ParagraphPage(true));
  TempDir dir;
  // One folder for each run, so that several can write a page.png and compare it with the one in
  // "old" without replacing it.
  for (const char* folder : {"old", "new", "again", "other"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  // Runs the program inside `folder`, which is why the earlier pictures are at "../old" and the
  // reports show that relative path.
  const auto capture = [&](const char* folder, const char* page, const char* file, bool compare) {
    std::vector<std::string> args = {
        "capture", "-w", "800", "-o", file, server.Url(std::string("/") + page + ".html")};
    if (compare) args.insert(args.end(), {"--compare-with", "../old"});
    return RunProgram(args, dir.File(folder));
  };
  const CommandResult first = capture("old", "before", "page.png", false);
  // The runs below all measure against this picture, so the test ends here if it was not made.
  ASSERT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(CaptureComparison(first), std::vector<std::string>{"<absent>"});

  const CommandResult changed = capture("new", "after", "page.png", true);
  EXPECT_EQ(changed.exit_status, 1) << changed.err;
  EXPECT_EQ(CaptureComparison(changed),
            (std::vector<std::string>{"../old/page.png", "changed", "inserted"}));

  const CommandResult same = capture("again", "before", "page.png", true);
  // The page is captured afresh, not copied: two captures of an unchanged page have to compare as
  // the same.
  EXPECT_EQ(same.exit_status, 0) << same.err;
  EXPECT_EQ(CaptureComparison(same), (std::vector<std::string>{"../old/page.png", "same"}));

  const CommandResult added = capture("other", "before", "other.png", true);
  // "old" holds no other.png. A picture with no earlier one counts as a difference, so the run
  // ends with 1.
  EXPECT_EQ(added.exit_status, 1) << added.err;
  EXPECT_EQ(CaptureComparison(added), (std::vector<std::string>{"../old/other.png", "added"}));

  // The new picture written over the earlier one is compared with what the
  // earlier one was, and the second name that kept it is gone.
  const CommandResult over = capture("old", "after", "page.png", true);
  // The output and the earlier picture are one file here. Had the comparison read it after the
  // write, it would have met the new picture twice and said "same".
  EXPECT_EQ(over.exit_status, 1) << over.err;
  EXPECT_EQ(CaptureComparison(over),
            (std::vector<std::string>{"../old/page.png", "changed", "inserted"}));
  // The run before left the "after" page in "old", so the same command now finds no difference.
  // These two runs change the pictures that the earlier ones compare with and have to come last.
  const CommandResult over_again = capture("old", "after", "page.png", true);
  EXPECT_EQ(over_again.exit_status, 0) << over_again.err;
  EXPECT_EQ(CaptureComparison(over_again), (std::vector<std::string>{"../old/page.png", "same"}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("old"))) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page.png"}));
}

}  // namespace
}  // namespace orvantis
