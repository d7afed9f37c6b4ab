#include "base/file_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace orvantis {
namespace {

// The first two checks differ exactly on entries that are not regular files;
// the start-up's about page needs a file, the history check any entry. The
// third counts a dangling link as taken, as --skip-existing must.
TEST(FileChecks, RegularFileAgainstAnyEntry) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("file"), "x");
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink(dir.File("file"), dir.File("link to file"));
  std::filesystem::create_symlink(dir.File("absent"), dir.File("dangling link"));
  struct Case {
    const char* name;
    bool regular_file;
    bool exists;
    bool taken;
  };
  const Case cases[] = {
      {"file", true, true, true},         {"folder", false, true, true},
      {"link to file", true, true, true}, {"dangling link", false, false, true},
      {"absent", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRegularFile(dir.File(c.name)), c.regular_file);
    EXPECT_EQ(PathExists(dir.File(c.name)), c.exists);
    EXPECT_EQ(NameIsTaken(dir.File(c.name)), c.taken);
  }
}

}  // namespace
}  // namespace orvantis
