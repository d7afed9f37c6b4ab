/*
 * Checks the writing of files by way of a temporary file that takes the target's name on commit,
 * and the two helpers beside it, MakeFolders and CreateFileInPlace. The tests work in fresh
 * temporary folders and compare content, mode, kind of entry and folder listing after each write,
 * so a stray temporary file shows up as an extra name. Failures must arrive as an Error whose text
 * is the caller's prefix followed by the reason. Cases that need a link owned by another user run
 * only as root, because only root can give a link away.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "base/error.h"
#include "base/texts.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Follows links, so for a link this is the mode of the file it leads to. The mask drops the file
// type and keeps the permission bits with the set-ID and sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicFileTest, ReplacesExistingFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string target = dir.File("data.txt");
  WriteBytes(target, "old content that is longer");
  // The explicit length of 6 carries the NUL and the line break into the file; content must be
  // written byte for byte, with no end at NUL and no change of line ends.
  WriteFileAtomically(target, std::string("new\0\r\n", 6), "prefix: ");
  EXPECT_EQ(ReadBytes(target), std::string("new\0\r\n", 6));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.txt"});
}

TEST(AtomicFileTest, WritesInPiecesThroughWriteAndStream) {
  TempDir dir;
  const std::string target = dir.File("pieces");
  AtomicFile file(target, "prefix: ");
  file.Write("one,");
  // Text put straight into the stream must land between the pieces given to Write, so both have to
  // go through the same buffer and position.
  std::fputs("two,", file.stream());
  file.Write("");
  file.Write("three");
  // Until Commit nothing may appear at the target's name, not even an empty or partial file.
  EXPECT_FALSE(std::filesystem::exists(target));
  file.Commit();
  EXPECT_EQ(ReadBytes(target), "one,two,three");
}

TEST(AtomicFileTest, UncommittedWriterLeavesTargetUntouched) {
  TempDir dir;
  const std::string target = dir.File("keep.ini");
  WriteBytes(target, "original");
  {
    // The inner scope ends the writer's life without a Commit; its destructor has to remove the
    // temporary file before the checks below.
    AtomicFile file(target, "prefix: ");
    file.Write("replacement");
    // The two entries are the target and the temporary file, which therefore lies in the target's
    // own folder. A rename replaces a file in one step only within one file system.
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
  // A missing folder gives ENOENT, and a plain file used as a folder gives ENOTDIR.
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
  // The missing folders must not have been made on the way: creating them is the task of
  // MakeFolders, not of the writer.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plain"});
  EXPECT_EQ(ReadBytes(dir.File("plain")), "x");
}

// Sets the umask for the life of the object.
class ScopedUmask {
 public:
  // umask returns the mask it replaces, which is kept for the destructor. The mask belongs to the
  // whole process, so a test that left it changed would alter the modes of files made by later
  // tests.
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
  // A new file gets 0666 without the bits of the mask: 022 leaves 0644, 077 leaves 0600 and 002
  // leaves 0664.
  for (const Case& c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
    SCOPED_TRACE(c.mask);
    TempDir dir;
    ScopedUmask mask(c.mask);
    const std::string fresh = dir.File("fresh");
    WriteFileAtomically(fresh, "new", "prefix: ");
    EXPECT_EQ(ModeOf(fresh), c.new_mode);

    const std::string existing = dir.File("existing");
    WriteBytes(existing, "old");
    // 0751 has execute bits, which 0666 under a mask can never give, so finding it again proves
    // that the mode was taken from the old file.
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
  // The link's text is resolved from the folder it lies in, so relative leads to absolute and from
  // there to the real file.
  ASSERT_EQ(symlink("absolute", links.File("relative").c_str()), 0);
  for (const char* name : {"absolute", "relative"}) {
    SCOPED_TRACE(name);
    const std::string link = links.File(name);
    WriteFileAtomically(link, std::string("via ") + name, "prefix: ");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), std::string("via ") + name);
    EXPECT_EQ(ModeOf(target), 0640u);
  }
  // Both folders are listed, since a temporary file could be left beside the link as well as
  // beside the real file.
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
  // 255 bytes is the usual Linux limit for one name. A temporary name made by adding to the
  // target's own name would exceed it, although the target itself is allowed.
  for (size_t length : {249u, 255u}) {
    const std::string target = dir.File(std::string(length, 'n'));
    WriteFileAtomically(target, "content", "prefix: ");
    EXPECT_EQ(ReadBytes(target), "content");
  }
  EXPECT_EQ(dir.Entries().size(), 2u);
}

TEST(AtomicFileTest, CommitFailureRemovesTemporaryFile) {
  TempDir dir;
  const std::string target = dir.File("occupied");
  // The writer is made while the name is still free. A folder that is there from the start is
  // refused as not regular, as the Folder case further down shows, and the rename would never be
  // tried.
  AtomicFile file(target, "prefix: ");
  file.Write("content");
  // Renaming a file over a non-empty directory fails after the content was
  // written.
  std::filesystem::create_directory(target);
  WriteBytes(dir.File("occupied/inside"), "x");
  EXPECT_THROW(file.Commit(), Error);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"occupied"});
  // A failed Commit ends the writer: its temporary file is gone, so a later Write must throw
  // instead of losing the content silently.
  EXPECT_THROW(file.Write("more"), Error);
}

// What sits at the name written to, and whether the write goes ahead.
// `shared` makes the name's folder sticky and world-writable (as /tmp is).
struct TargetCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits
  // only.
  const char* name;
  bool shared;
  bool needs_root;  // to give a link to another user
  // Makes the entry at `at`; `elsewhere` is a file in a folder of its own.
  std::function<void(const std::string& at, const std::string& elsewhere)> make;
  const char* refusal;  // null when written
};

// Any id other than that of the user running the tests will do; lchown takes the number whether or
// not such an account exists.
constexpr uid_t kOtherUser = 4242;

void MakeLink(const std::string& at, const std::string& to) {
  // An ASSERT in a helper leaves only the helper, so the calling test goes on after the failure is
  // recorded.
  ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0);
}

void MakeOthersLink(const std::string& at, const std::string& to) {
  MakeLink(at, to);
  // lchown changes the owner of the link itself; chown would follow it and give away the file it
  // points to.
  ASSERT_EQ(lchown(at.c_str(), kOtherUser, kOtherUser), 0);
}

void MakeSocket(const std::string& at) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its closing NUL must fit the fixed array of the socket address, so a very long
  // temporary folder fails here.
  ASSERT_LT(at.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the name that bind made, so the socket entry stays for
  // the test.
  close(fd);
}

// A character device needs root; a FIFO stands in for it otherwise.
void MakeDevice(const std::string& at, const std::string&) {
  if (geteuid() == 0) {
    ASSERT_EQ(mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  } else {
    ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
  }
}

// The kind of entry at `path`, links not followed.
mode_t KindOf(const std::string& path) {
  // A missing entry gives 0, which is no file type, so a free name can be told from every kind of
  // entry.
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

class WriteTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WriteTargetTest, WritesOnlyToARegularFileOrANewNameThroughTrustedLinks) {
  const TargetCase& c = GetParam();
  if (c.needs_root && geteuid() != 0) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  TempDir folder;
  TempDir other;
  if (c.shared) {
    // The mode is set by chmod because the temporary folder starts out private to its user.
    ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0);
  }
  const std::string at = folder.File("picture.png");
  const std::string elsewhere = other.File("only-mine");
  WriteBytes(elsewhere, "secret");
  c.make(at, elsewhere);
  // Kind and listings are taken after the case has made its entries and before the write, so what
  // the case itself put there, such as a second folder, is not mistaken for something left behind.
  const mode_t kind = KindOf(at);
  const std::vector<std::string> entries = folder.Entries();
  const std::vector<std::string> other_entries = other.Entries();

  if (c.refusal == nullptr) {
    WriteFileAtomically(at, "picture", "prefix: ");
    const bool through_link = kind == S_IFLNK;
    EXPECT_EQ(ReadBytes(through_link ? elsewhere : at), "picture");
    // A link must still be a link after the write, with the new content in the file it names;
    // otherwise a regular file stands at the name.
    EXPECT_EQ(KindOf(at), through_link ? S_IFLNK : S_IFREG);
    return;
  }
  try {
    // For a FIFO the refusal has to come before a blocking open for writing, which waits for a
    // reader; the test would hang there, not fail.
    WriteFileAtomically(at, "picture", "prefix: ");
    ADD_FAILURE() << "written";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), std::string("prefix: ") + c.refusal);
  }
  // The entry, whatever it is, and the file elsewhere are untouched, and no
  // temporary file is left.
  EXPECT_EQ(KindOf(at), kind);
  EXPECT_EQ(ReadBytes(elsewhere), "secret");
  EXPECT_EQ(folder.Entries(), entries);
  EXPECT_EQ(other.Entries(), other_entries);
}

// A link is refused when two things meet: it belongs to another user and it lies in a shared
// folder. OthersLinkInOwnFolder and OwnLinkInSharedFolder each have one of the two and are written
// through.
INSTANTIATE_TEST_SUITE_P(
    Targets, WriteTargetTest,
    ::testing::Values(TargetCase{"NewName", true, false, [](auto&, auto&) {}, nullptr},
                      TargetCase{
                          "RegularFile", true, false,
                          [](const std::string& at, const std::string&) { WriteBytes(at, "old"); },
                          nullptr},
                      TargetCase{"OwnLinkInSharedFolder", true, false, MakeLink, nullptr},
                      TargetCase{"OthersLinkInOwnFolder", false, true, MakeOthersLink, nullptr},
                      TargetCase{"OthersLinkInSharedFolder", true, true, MakeOthersLink,
                                 texts::kWriteTargetUntrustedLink},
                      TargetCase{"OthersDanglingLinkInSharedFolder", true, true,
                                 [](const std::string& at, const std::string& elsewhere) {
                                   // Nothing exists at the name the link gives, so a write that
                                   // followed it would create a file there; the listing of the
                                   // other folder would show it.
                                   MakeOthersLink(at, elsewhere + ".new");
                                 },
                                 texts::kWriteTargetUntrustedLink},
                      // Every link on the way counts, not only the first.
                      TargetCase{"OwnLinkToOthersLinkInSharedFolder", false, true,
                                 [](const std::string& at, const std::string& elsewhere) {
                                   const std::string shared = at + ".shared";
                                   ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
                                   // mkdir's mode is cut down by the umask, chmod's is not, so the
                                   // sticky and world-writable bits are set in a second step.
                                   ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
                                   MakeOthersLink(shared + "/planted", elsewhere);
                                   MakeLink(at, shared + "/planted");
                                 },
                                 texts::kWriteTargetUntrustedLink},
                      TargetCase{"Device", false, false, MakeDevice, texts::kWriteTargetNotRegular},
                      TargetCase{"Fifo", false, false,
                                 [](const std::string& at, const std::string&) {
                                   ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
                                 },
                                 texts::kWriteTargetNotRegular},
                      TargetCase{"Socket", false, false,
                                 [](const std::string& at, const std::string&) { MakeSocket(at); },
                                 texts::kWriteTargetNotRegular},
                      TargetCase{"LinkToFifo", false, false,
                                 [](const std::string& at, const std::string& elsewhere) {
                                   ASSERT_EQ(mkfifo((elsewhere + ".fifo").c_str(), 0666), 0);
                                   // The link itself is the user's own and passes; the refusal
                                   // comes from what it leads to.
                                   MakeLink(at, elsewhere + ".fifo");
                                 },
                                 texts::kWriteTargetNotRegular},
                      TargetCase{"Folder", false, false,
                                 [](const std::string& at, const std::string&) {
                                   ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
                                 },
                                 texts::kWriteTargetNotRegular}),
    [](const auto& test) { return std::string(test.param.name); });

// The folders a picture or a report goes into are made as `mkdir -p` makes
// them, but not through a link another user planted in a shared folder
// (root only: a link is given to another user), nor through a file.
TEST(MakeFoldersTest, MakesWhatIsMissingAndRefusesPlantedLinksOnTheWay) {
  TempDir shared;
  TempDir other;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  // Does not follow a link at the end of the path, so a link to a folder is not taken for a folder
  // that was made.
  const auto is_folder = [](const std::string& path) {
    return std::filesystem::is_directory(std::filesystem::symlink_status(path));
  };

  MakeFolders(shared.File("a/b/c"), "prefix: ");
  EXPECT_TRUE(is_folder(shared.File("a/b/c")));

  // One's own link is passed through, to the folder it names.
  MakeLink(shared.File("mine"), other.path());
  // Passing through mine, d/e is made inside the other folder, not in the shared one.
  MakeFolders(shared.File("mine/d/e"), "prefix: ");
  EXPECT_TRUE(is_folder(other.File("d/e")));

  WriteBytes(shared.File("file"), "x");
  struct Refused {
    std::string path;
    std::string reason;
  };
  std::vector<Refused> refused = {{shared.File("file/f"), SystemReason(ENOTDIR)}};
  if (geteuid() == 0) {
    MakeOthersLink(shared.File("planted"), other.path());
    refused.push_back({shared.File("planted/g/h"), texts::kWriteTargetUntrustedLink});
  }
  // The other folder already holds d from the step above, so the listing is compared with this
  // one, not with an empty one.
  const std::vector<std::string> before = other.Entries();
  for (const Refused& test : refused) {
    SCOPED_TRACE(test.path);
    try {
      MakeFolders(test.path, "prefix: ");
      ADD_FAILURE() << "made";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "prefix: " + test.reason);
    }
  }
  EXPECT_EQ(other.Entries(), before);
}

// A report's own small pictures replace whatever is at their names: a link
// there (another user's, in that user's own folder, where the system
// follows it) is replaced, not written through; a FIFO is refused.
TEST(CreateFileInPlaceTest, ReplacesALinkAtTheNameInsteadOfWritingThroughIt) {
  TempDir folder;
  TempDir other;
  const std::string elsewhere = other.File("only-mine");
  WriteBytes(elsewhere, "secret");
  const std::string at = folder.File("pair0-before.png");
  if (geteuid() == 0) {
    MakeOthersLink(at, elsewhere);
  } else {
    MakeLink(at, elsewhere);
  }
  // The same kind of link would be written through by WriteFileAtomically. Here the caller gets an
  // open stream, which it must close itself.
  std::FILE* out = CreateFileInPlace(at, "prefix: ");
  ASSERT_NE(out, nullptr);
  std::fputs("thumbnail", out);
  std::fclose(out);
  // KindOf does not follow links, so a regular file here means the link is gone, and the file it
  // named must keep its content.
  EXPECT_EQ(KindOf(at), mode_t(S_IFREG));
  EXPECT_EQ(ReadBytes(at), "thumbnail");
  EXPECT_EQ(ReadBytes(elsewhere), "secret");

  const std::string fifo = folder.File("pair1-before.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  try {
    // The expected throw skips fclose; it is there to close the stream should the call succeed
    // after all.
    std::fclose(CreateFileInPlace(fifo, "prefix: "));
    ADD_FAILURE() << "written";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), std::string("prefix: ") + texts::kWriteTargetNotRegular);
  }
  EXPECT_EQ(KindOf(fifo), mode_t(S_IFIFO));
}

}  // namespace
}  // namespace orvantis
