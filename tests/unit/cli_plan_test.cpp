// Which pictures a capture run makes and what their files are called.
#include "command/capture/cli_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/texts.h"
#include "command/capture/cli_names.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

// Follows an address from list text to a picture's file name: lines are parsed with their numbers,
// addresses are split into host and path parts, parts fill a template, and PlanPictures joins
// these into entries of address, width and file. Tests of the planner build their options with
// OptionsFor and hand listed lines over separately, because the planner takes addresses from both
// places. Nothing is loaded or drawn; the checks are on names, numbers, counts and UsageError.
// Some expected names hold fixed hash digits, so a change to what is hashed shows up here.
TEST(AddressListTest, SkipsBlankAndCommentLinesAndKeepsLineNumbers) {
  const std::vector<AddressLine> lines = ParseAddressLines(
      "# pages to check\r\n"
      "example.com\r\n"
      "\n"
      "   \t\n"
      "  https://example.org/a b  \n"
      "  # indented comment\n"
      "http://x.test/#anchor");
  EXPECT_EQ(lines,
            (std::vector<AddressLine>{
                {"example.com", 2}, {"https://example.org/a b", 5}, {"http://x.test/#anchor", 7}}));
  EXPECT_TRUE(ParseAddressLines("").empty());
}

TEST(AddressListTest, ReadsAFileAndRefusesAMissingOne) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("list.txt"), "a.test\nb.test\n");
  EXPECT_EQ(ReadAddressList(dir.File("list.txt")).size(), 2u);
  EXPECT_THROW(ReadAddressList(dir.File("missing.txt")), UsageError);
}

struct NameCase {
  const char* address;
  const char* host;
  const char* path;
};

class NamePartsTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamePartsTest, AreSafeInAFileName) {
  EXPECT_EQ(HostPart(GetParam().address), GetParam().host);
  EXPECT_EQ(PathPart(GetParam().address), GetParam().path);
}

// A run of replaced characters becomes a single underscore: "[::1]:81" turns into "_1_81", and
// "/%E4" starts with one underscore, not two. A trailing slash leaves no mark, an address without
// a path gets "_index", and one without a host uses its scheme instead. No ".." survives, so a
// name cannot climb out of the output folder.
INSTANTIATE_TEST_SUITE_P(
    Table, NamePartsTest,
    ::testing::Values(
        NameCase{"http://example.com", "example.com", "_index"},
        NameCase{"http://Example.COM/", "example.com", "_index"},
        NameCase{"https://example.com/docs/intro.html", "example.com", "_docs_intro.html"},
        NameCase{"http://example.com/docs/", "example.com", "_docs"},
        NameCase{"http://127.0.0.1:8080/a?b=1&c=2", "127.0.0.1_8080", "_a_b_1_c_2"},
        NameCase{"http://[::1]:81/x", "_1_81", "_x"},
        NameCase{"http://example.com/../../etc/passwd", "example.com", "_etc_passwd"},
        NameCase{"http://example.com/%E4%B8%AD/page", "example.com", "_E4_B8_AD_page"},
        NameCase{"file:///tmp/site/index.html", "file", "_tmp_site_index.html"},
        NameCase{"about:blank", "about", "blank"}));

TEST(OutputFileNameTest, FillsEveryPlaceholder) {
  const NameParts parts{"https://example.com/a/b", 375, 12, ImageFormat::kBmp};
  // The path part brings its own leading underscore, which is why the template needs no separator
  // between {host} and {path}.
  EXPECT_EQ(OutputFileName("{host}{path}-{width}.{ext}", parts), "example.com_a_b-375.bmp");
  EXPECT_EQ(OutputFileName("shots/{width}/{n}-{host}.{ext}", parts),
            "shots/375/12-example.com.bmp");
  // Text without placeholders passes through untouched; the format is BMP here, yet the .jpg
  // ending stays.
  EXPECT_EQ(OutputFileName("fixed.jpg", parts), "fixed.jpg");
  // The first digits of the SHA-256 of the whole address, the same anywhere.
  EXPECT_EQ(OutputFileName("{hash}.{ext}", {"http://a.test/x#top", 375, 1, ImageFormat::kPng}),
            "d67e1d.png");
  // The root's {path} is a name: the file stays in the template's folder.
  EXPECT_EQ(OutputFileName("{path}/{width}.png", {"http://a.test/", 375, 1, ImageFormat::kPng}),
            "_index/375.png");
}

TEST(OutputFileNameTest, ALongPathIsCutButStaysUnique) {
  // The two addresses differ in their last character, far beyond the 140 allowed, so cutting alone
  // would give them the same name.
  const std::string stem = "http://example.com/" + std::string(300, 'p');
  const std::string first = PathPart(stem + "1");
  const std::string second = PathPart(stem + "2");
  EXPECT_LE(first.size(), 140u);
  EXPECT_NE(first, second);
  // The part that keeps cut names distinct must come from the address itself; a counter or a
  // random suffix would fail here.
  EXPECT_EQ(first, PathPart(stem + "1"));
}

// Sets just these two fields. The template and the shard keep the defaults of CaptureOptions, so a
// test that leaves options.output alone is testing the default names.
CaptureOptions OptionsFor(std::vector<std::string> addresses, std::vector<int> widths) {
  CaptureOptions options;
  options.addresses = std::move(addresses);
  options.widths = std::move(widths);
  return options;
}

TEST(PlanPicturesTest, EveryAddressAtEveryWidthInOrder) {
  CaptureOptions options = OptionsFor({"a.test", "http://b.test/x"}, {375, 1400});
  // Addresses from the options come before listed ones, and the width changes fastest. With two
  // widths the third address starts at index 2 * 2 = 4, which the checks below rely on.
  const std::vector<PlannedPicture> plan = PlanPictures(options, {{"c.test/page", 4}});
  std::vector<std::string> files;
  for (const PlannedPicture& picture : plan) files.push_back(picture.file);
  EXPECT_EQ(files, (std::vector<std::string>{"a.test_index-375.png", "a.test_index-1400.png",
                                             "b.test_x-375.png", "b.test_x-1400.png",
                                             "c.test_page-375.png", "c.test_page-1400.png"}))
      << "addresses without a scheme are loaded as the address bar loads them";
  EXPECT_EQ(plan[4].address, "http://c.test/page");
  EXPECT_EQ(plan[4].given, "c.test/page");
  // A listed address keeps the line number it came with, while one from the options is numbered by
  // its position: index 2 is the second address, so its line is 2.
  EXPECT_EQ(plan[4].line, 4);
  EXPECT_EQ(plan[2].line, 2);
}

// Addresses the default template would name alike: only those get the
// address's hash, each its own; the others keep their plain names.
TEST(PlanPicturesTest, TheDefaultNamesTellApartAddressesItWouldNameAlike) {
  struct Case {
    const char* name;
    std::vector<std::string> addresses;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"TrailingSlash",
       {"http://a.test/x", "http://a.test/x/", "http://a.test/y"},
       {"a.test_x-b48b47-375.png", "a.test_x-f41c83-375.png", "a.test_y-375.png"}},
      {"Scheme",
       {"http://a.test/x", "https://a.test/x"},
       {"a.test_x-b48b47-375.png", "a.test_x-bcd1a8-375.png"}},
      {"Fragment",
       {"a.test/x", "http://a.test/x#top"},
       {"a.test_x-b48b47-375.png", "a.test_x-d67e1d-375.png"}},
      {"RepeatIsOnePicture", {"a.test/x", "http://a.test/x"}, {"a.test_x-375.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> files;
    for (const PlannedPicture& picture : PlanPictures(OptionsFor(c.addresses, {375}), {})) {
      files.push_back(picture.file);
    }
    EXPECT_EQ(files, c.files);
  }
}

// A template of the user's own that names two pictures alike is refused,
// with the advice that helps.
TEST(PlanPicturesTest, AnOwnTemplateThatNamesTwoPicturesAlikeIsRefused) {
  struct Case {
    const char* output;
    std::vector<std::string> addresses;
    std::vector<int> widths;
    const char* advice;  // null when accepted
  };
  const Case cases[] = {
      {"shot-{width}.png",
       {"a.test", "b.test"},
       {375},
       "请在模板中加入 {hash}（网址的短散列）或 {n}（行号）"},
      {"{host}{path}.png",
       {"a.test/x", "a.test/x/"},
       {375},
       "请在模板中加入 {hash}（网址的短散列）或 {n}（行号）"},
      {"{host}.png", {"a.test"}, {375, 1024}, "请在模板中加入 {width}："},
      {"{host}{path}-{hash}.png", {"a.test/x", "a.test/x/"}, {375}, nullptr},
      {"{n}-{width}.png", {"a.test", "b.test"}, {375, 1024}, nullptr},
      {"{host}-{width}.png", {"a.test", "b.test", "http://a.test"}, {375, 1024}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    CaptureOptions options = OptionsFor(c.addresses, c.widths);
    options.output = c.output;
    try {
      PlanPictures(options, {});
      EXPECT_EQ(c.advice, nullptr) << "accepted";
    } catch (const UsageError& error) {
      // Has to stop the test case before the search below, since find must not be given a null
      // pointer.
      ASSERT_NE(c.advice, nullptr) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.advice), std::string::npos) << error.what();
    }
  }
}

TEST(PlanPicturesTest, StandardOutputTakesOnePicture) {
  CaptureOptions options = OptionsFor({"a.test"}, {375});
  options.output = "-";
  // Stops before the next line indexes an empty plan. A picture bound for standard output has an
  // empty file name.
  ASSERT_EQ(PlanPictures(options, {}).size(), 1u);
  EXPECT_EQ(PlanPictures(options, {})[0].file, "");
  options.widths = {375, 1024};
  EXPECT_THROW(PlanPictures(options, {}), UsageError);
}

TEST(PlanPicturesTest, SharesTogetherMakeEveryPictureExactlyOnce) {
  std::vector<AddressLine> listed;
  for (int i = 0; i < 97; ++i) listed.push_back({"site" + std::to_string(i) + ".test/p", i + 1});
  CaptureOptions options = OptionsFor({}, {320, 768, 1400});
  const size_t whole = PlanPictures(options, listed).size();
  ASSERT_EQ(whole, 97u * 3);
  // 300 shares for 291 pictures leave at least nine shares empty, so an empty share must be a
  // valid plan and not an error.
  for (int count : {1, 2, 3, 7, 300}) {
    std::map<std::string, int> made;
    size_t largest = 0;
    for (int index = 1; index <= count; ++index) {
      // Shares are numbered from 1 to count, not from 0.
      options.shard = {index, count};
      const std::vector<PlannedPicture> share = PlanPictures(options, listed);
      largest = std::max(largest, share.size());
      for (const PlannedPicture& picture : share) ++made[picture.file];
    }
    // The map's size reveals pictures that no share made; the loop after it reveals pictures made
    // by more than one.
    EXPECT_EQ(made.size(), whole) << count << " shares";
    for (const auto& [file, times] : made) EXPECT_EQ(times, 1) << file << " in " << count;
    // A stable rule that sends everything to one share would pass the
    // checks above; the shares must also be of useful sizes.
    if (count <= 7) {
      // For 7 shares the limit is 291 * 2 / 7 = 83, about twice an even share of 41 or 42. With
      // 300 shares the limit would be 1, too tight for shares chosen by hash.
      EXPECT_LT(largest, whole * 2 / count) << count << " shares";
    }
  }
}

TEST(PlanPicturesTest, AShareDoesNotDependOnTheListAroundIt) {
  CaptureOptions options = OptionsFor({}, {375, 1400});
  options.shard = {2, 3};
  std::set<std::string> alone;
  for (const auto& p : PlanPictures(options, {{"a.test", 1}, {"b.test", 2}, {"c.test", 3}}))
    alone.insert(p.file);
  std::set<std::string> longer;
  // The shared addresses stand in another order and on other lines than in the first list, so a
  // share based on position or line number would differ.
  for (const auto& p : PlanPictures(
           options, {{"z.test", 1}, {"c.test", 2}, {"b.test", 3}, {"y.test", 4}, {"a.test", 5}})) {
    // Default names begin with the host, so the first letter is enough to drop y.test and z.test
    // and keep the addresses both lists have.
    if (p.file[0] <= 'c') {
      longer.insert(p.file);
    }
  }
  EXPECT_EQ(alone, longer);
  // The rule as documented: SHA-256 of "address\nwidth", first 8 bytes.
  // sha256("a.test\n375") starts with 7db8021bfeba4d20.
  EXPECT_EQ(ShareOf("a.test", 375, 1000), int(0x7db8021bfeba4d20ull % 1000) + 1);
}

}  // namespace
}  // namespace orvantis
