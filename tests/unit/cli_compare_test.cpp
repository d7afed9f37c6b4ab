// The compare command's command line and the pairs it compares: two
// pictures, or two folders' pictures paired by relative name.
#include "command/compare/cli_compare.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/texts.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Runs the parser on the given words as if they had followed "compare" on a command line. The
// first slot holds the command's name, as argv[0] would, so the words start at index 1.
CompareOptions Parse(std::initializer_list<const char*> words) {
  std::vector<std::string> args{"compare"};
  args.insert(args.end(), words.begin(), words.end());
  // The pointers are taken once args is complete. Adding a string later could move the vector's
  // storage and leave argv pointing at freed characters.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseCompareOptions(int(argv.size()), argv.data());
}

TEST(CompareOptions, ReadsEveryOption) {
  const CompareOptions defaults = Parse({"a.png", "b.jpg"});
  EXPECT_EQ(defaults.before, "a.png");
  EXPECT_EQ(defaults.after, "b.jpg");
  EXPECT_EQ(defaults.threshold, kDefaultColourThreshold);
  EXPECT_FALSE(defaults.include_antialiasing);
  EXPECT_EQ(defaults.output, "");

  // Options stand before, between and after the pictures. The bare words are still taken in order:
  // "old" is the first, "diffs" belongs to -o, and so "new" is the second.
  const CompareOptions options =
      Parse({"--threshold", "12.5", "old", "--include-antialiasing", "-o", "diffs", "new"});
  EXPECT_EQ(options.before, "old");
  EXPECT_EQ(options.after, "new");
  // 12.5 has an exact binary form, so plain equality is enough for the parsed number.
  EXPECT_EQ(options.threshold, 12.5);
  EXPECT_TRUE(options.include_antialiasing);
  EXPECT_EQ(options.output, "diffs");
  // Asking for help lifts the need for two pictures, which the first refused case below would
  // otherwise run into.
  EXPECT_TRUE(Parse({"--help"}).help);
}

TEST(CompareOptions, RefusesWhatItCannotRun) {
  // Each case pairs the words with a text the message must contain. For a bad threshold that is
  // the value in quotes, so the empty value is looked for as a pair of quotes. 256 and -1 are
  // refused as numbers, and "nan" is refused although C's number readers accept it.
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"a.png"}, texts::kCompareNeedTwo},  {{"a.png", "b.png", "c.png"}, texts::kCompareNeedTwo},
      {{"-t", "256", "a", "b"}, "\"256\""}, {{"-t", "-1", "a", "b"}, "\"-1\""},
      {{"-t", "nan", "a", "b"}, "\"nan\""}, {{"-t", "", "a", "b"}, "\"\""},
      {{"--colour", "a", "b"}, "--colour"},
  };
  for (const auto& [words, message] : cases) {
    SCOPED_TRACE(message);
    // The argument list is built here by hand because Parse takes an initializer_list, which
    // cannot be made from a vector.
    std::vector<std::string> args{"compare"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // A plain check for the exception type would not show the message, so the error is caught and
    // read. An exception of another type is not caught here and fails the test.
    try {
      ParseCompareOptions(int(argv.size()), argv.data());
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST(CompareOptions, MaskRectsAreFourPlainNumbers) {
  // The option may be repeated and may stand on either side of the pictures; the masks keep the
  // order given. Blanks around a number are dropped, so " 3 ,4,1,1" gives {3, 4, 1, 1}.
  EXPECT_EQ(Parse({"--mask-rect", "0,5,10,20", "a", "b", "--mask-rect", " 3 ,4,1,1"}).masks,
            (std::vector<PictureMask>{{0, 5, 10, 20}, {3, 4, 1, 1}}));
  EXPECT_TRUE(Parse({"a", "b"}).masks.empty());
  // The values cover a wrong count of numbers, negative corners, sizes of zero or less, notations
  // other than plain decimal, a number too large for a 32-bit int, and an empty part between
  // commas.
  for (const char* value :
       {"", "1,2,3", "1,2,3,4,5", "-1,0,5,5", "0,-2,5,5", "0,0,0,5", "0,0,5,0", "0,0,5,-5",
        "0x10,0,5,5", "+1,0,5,5", "1.5,0,5,5", "a,b,c,d", "0,0,99999999999,5", "1,,3,4"}) {
    SCOPED_TRACE(value);
    try {
      Parse({"--mask-rect", value, "a", "b"});
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // The message quotes the whole value, not just the part at fault: "1,,3,4" comes back
      // complete.
      EXPECT_EQ(std::string(error.what()),
                "选项 --mask-rect 的值无效：\"" + std::string(value) +
                    "\"，应为 X,Y,宽,高 四个整数（X、Y 不小于 0，宽、高大于 0）");
    }
  }
}

TEST(PlanComparePairs, PairsFoldersByRelativeName) {
  TempDir dir;
  namespace fs = std::filesystem;
  // The names cover a picture on both sides, one on each side alone, the same inside a subfolder,
  // an extension in capitals, and a text file that must not be paired.
  for (const char* name : {"old/same.png", "old/sub/deep.jpg", "old/gone.bmp", "old/notes.txt",
                           "new/same.png", "new/sub/deep.jpg", "new/added.JPEG", "new/sub/x.png"}) {
    fs::create_directories(fs::path(dir.File(name)).parent_path());
    // One letter is no picture, yet the files are paired: planning goes by name and leaves the
    // contents alone.
    WriteBytes(dir.File(name), "x");
  }
  fs::create_directories(dir.File("new/empty.png"));  // a folder, whatever its name
  const std::string old_folder = dir.File("old");
  const std::string new_folder = dir.File("new");
  const auto in = [&](const std::string& folder, const char* name) {
    return (fs::path(folder) / name).string();
  };
  // A side without the picture is an empty string. Pictures of both folders are merged into one
  // list in the order of their relative names, so "added.JPEG", found only in the new folder,
  // comes before "gone.bmp", found only in the old one.
  const std::vector<ComparePair> expected = {
      {"", in(new_folder, "added.JPEG"), "added.JPEG"},
      {in(old_folder, "gone.bmp"), "", "gone.bmp"},
      {in(old_folder, "same.png"), in(new_folder, "same.png"), "same.png"},
      {in(old_folder, "sub/deep.jpg"), in(new_folder, "sub/deep.jpg"), "sub/deep.jpg"},
      {"", in(new_folder, "sub/x.png"), "sub/x.png"},
  };
  EXPECT_EQ(PlanComparePairs(old_folder, new_folder), expected);
  // The relative name is kept whole and ".diff.png" is put after it. The subfolder survives, and
  // pictures that differ only in extension get different output names.
  EXPECT_EQ(DiffPicturePath("out", expected[3]), "out/sub/deep.jpg.diff.png");

  // Two files, present or not, are one pair; a folder against a file is refused.
  EXPECT_EQ(PlanComparePairs("x/a.png", "y/b.png"),
            (std::vector<ComparePair>{{"x/a.png", "y/b.png", "b.png"}}));
  EXPECT_THROW(PlanComparePairs(old_folder, in(new_folder, "same.png")), UsageError);
  EXPECT_THROW(PlanComparePairs(in(old_folder, "same.png"), new_folder), UsageError);
}

// The pairs `plan` gives, one line each (before, after, name, and whether
// it carries an error), planned by an unprivileged user: root reads any
// folder, whatever its mode.
template <typename Plan>
std::string PlannedAsUnprivileged(Plan plan) {
  const auto describe = [&] {
    std::string lines;
    for (const ComparePair& pair : plan()) {
      // Only the presence of an error is noted, so the expected lines do not depend on its
      // wording.
      lines += pair.before + "|" + pair.after + "|" + pair.name + "|" +
               (pair.error.empty() ? "" : "error") + "\n";
    }
    return lines;
  };
  // A user other than root is already held back by folder modes, so the plan can run in this
  // process.
  if (geteuid() != 0) return describe();
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  // The child gives up root for good, while the parent keeps its rights for the rest of the test
  // run. The result has to come back through the pipe because the two share no memory after the
  // fork.
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    constexpr uid_t kNobody = 65534;
    // The group is changed first: once the user is no longer root, the process may not change its
    // group.
    std::string lines = setgid(kNobody) == 0 && setuid(kNobody) == 0 ? describe() : "no user";
    // _exit ends the child without running exit handlers or flushing stream buffers copied from
    // the parent, which would otherwise take effect twice.
    _exit(write(ends[1], lines.data(), lines.size()) == ssize_t(lines.size()) ? 0 : 1);
  }
  // While the parent held its own copy of the write end open, read would never report the end of
  // the data.
  close(ends[1]);
  std::string lines;
  char buffer[4096];
  // The pipe is emptied before waiting for the child. The other order could hang: a child with
  // more text than the pipe holds blocks in write until someone reads.
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    lines.append(buffer, size_t(got));
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return lines;
}

// A subfolder that cannot be read is one failed pair; the rest is compared.
TEST(PlanComparePairs, AnUnreadableSubfolderIsAPairOfItsOwn) {
  TempDir dir;
  namespace fs = std::filesystem;
  for (const char* name : {"old/a.png", "old/locked/b.png", "new/a.png", "new/locked/b.png"}) {
    fs::create_directories(fs::path(dir.File(name)).parent_path());
    WriteBytes(dir.File(name), "x");
  }
  // Sets the modes outright, whatever the umask left, so that the other user can pass through
  // these folders and the plan is stopped by old/locked.
  for (const char* folder : {"", "old", "new", "new/locked"}) {
    ASSERT_EQ(chmod(dir.File(folder).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod(dir.File("old/locked").c_str(), 0), 0);
  const std::string old_folder = dir.File("old");
  const std::string new_folder = dir.File("new");
  const std::string lines =
      PlannedAsUnprivileged([&] { return PlanComparePairs(old_folder, new_folder); });
  // The mode is put back before the check, so that the folder can be listed again when the
  // temporary tree is removed.
  chmod(dir.File("old/locked").c_str(), 0755);
  // Three lines are expected: the common a.png, then the locked folder as a failed pair named
  // "locked/" with no second side, then new/locked/b.png as a picture found only in the new
  // folder.
  EXPECT_EQ(lines, old_folder + "/a.png|" + new_folder + "/a.png|a.png|\n" + old_folder +
                       "/locked||locked/|error\n|" + new_folder + "/locked/b.png|locked/b.png|\n");
}

}  // namespace
}  // namespace orvantis
