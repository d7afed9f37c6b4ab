#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/error.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicFileTest, ReplacesExistingFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string target = dir.File("data.txt");
  WriteBytes(target, "old content that is longer");
  WriteFileAtomically(target, std::string("new\0\r\n", 6), "prefix: ");
  EXPECT_EQ(ReadBytes(target), std::string("new\0\r\n", 6));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.txt"});
}

TEST(AtomicFileTest, WritesInPiecesThroughWriteAndStream) {
  TempDir dir;
  const std::string target = dir.File("pieces");
  AtomicFile file(target, "prefix: ");
  file.Write("one,");
  std::fputs("two,", file.stream());
  file.Write("");
  file.Write("three");
  EXPECT_FALSE(std::filesystem::exists(target));
  file.Commit();
  EXPECT_EQ(ReadBytes(target), "one,two,three");
}

TEST(AtomicFileTest, UncommittedWriterLeavesTargetUntouched) {
  TempDir dir;
  const std::string target = dir.File("keep.ini");
  WriteBytes(target, "original");
  {
    AtomicFile file(target, "prefix: ");
    file.Write("replacement");
    EXPECT_EQ(dir.Entries().size(), 2u);  // The temporary file exists now.
  }
  EXPECT_EQ(ReadBytes(target), "original");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.ini"});
}

TEST(AtomicFileTest, FailureThrowsPrefixedReasonAndCreatesNothing) {
  TempDir dir;
  WriteBytes(dir.File("plain"), "x");
  struct Case {
    std::string target;
    int error_number;
  };
  const Case cases[] = {
      {dir.File("missing/sub/out.txt"), ENOENT},
      {dir.File("plain/out.txt"), ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      WriteFileAtomically(c.target, "content", "Cannot create file: ");
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file: " + SystemReason(c.error_number));
    }
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plain"});
  EXPECT_EQ(ReadBytes(dir.File("plain")), "x");
}

// Sets the umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFileTest, NewFileFollowsTheUmaskAndReplacedFileKeepsItsMode) {
  struct Case {
    mode_t mask;
    mode_t new_mode;
  };
  for (const Case& c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
    SCOPED_TRACE(c.mask);
    TempDir dir;
    ScopedUmask mask(c.mask);
    const std::string fresh = dir.File("fresh");
    WriteFileAtomically(fresh, "new", "prefix: ");
    EXPECT_EQ(ModeOf(fresh), c.new_mode);

    const std::string existing = dir.File("existing");
    WriteBytes(existing, "old");
    ASSERT_EQ(chmod(existing.c_str(), 0751), 0);
    WriteFileAtomically(existing, "new", "prefix: ");
    EXPECT_EQ(ModeOf(existing), 0751u);
  }
}

TEST(AtomicFileTest, SymlinkIsFollowedAndTheFileItPointsToReplaced) {
  TempDir links;
  TempDir real;
  const std::string target = real.File("Varnelo.ini");
  WriteBytes(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  // Absolute, relative and a link to a link.
  ASSERT_EQ(symlink(target.c_str(), links.File("absolute").c_str()), 0);
  ASSERT_EQ(symlink("absolute", links.File("relative").c_str()), 0);
  for (const char* name : {"absolute", "relative"}) {
    SCOPED_TRACE(name);
    const std::string link = links.File(name);
    WriteFileAtomically(link, std::string("via ") + name, "prefix: ");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), std::string("via ") + name);
    EXPECT_EQ(ModeOf(target), 0640u);
  }
  EXPECT_EQ(real.Entries(), std::vector<std::string>{"Varnelo.ini"});
  EXPECT_EQ(links.Entries(), (std::vector<std::string>{"absolute", "relative"}));

  // A link to a file not yet there creates that file.
  ASSERT_EQ(symlink(real.File("later").c_str(), links.File("dangling").c_str()), 0);
  WriteFileAtomically(links.File("dangling"), "made", "prefix: ");
  EXPECT_TRUE(std::filesystem::is_symlink(links.File("dangling")));
  EXPECT_EQ(ReadBytes(real.File("later")), "made");
}

TEST(AtomicFileTest, LongestNameTheSystemAllowsCanBeWritten) {
  TempDir dir;
  for (size_t length : {249u, 255u}) {
    const std::string target = dir.File(std::string(length, 'n'));
    WriteFileAtomically(target, "content", "prefix: ");
    EXPECT_EQ(ReadBytes(target), "content");
  }
  EXPECT_EQ(dir.Entries().size(), 2u);
}

TEST(AtomicFileTest, CommitFailureRemovesTemporaryFile) {
  TempDir dir;
  // Renaming a file over a non-empty directory fails after the content was
  // written.
  const std::string target = dir.File("occupied");
  std::filesystem::create_directory(target);
  WriteBytes(dir.File("occupied/inside"), "x");
  AtomicFile file(target, "prefix: ");
  file.Write("content");
  EXPECT_THROW(file.Commit(), Error);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"occupied"});
  EXPECT_THROW(file.Write("more"), Error);
}

}  // namespace
}  // namespace orvantis
