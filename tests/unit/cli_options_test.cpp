// The capture command's command line: what it accepts, what it refuses
// (each refusal is exit status 2 with a message, before any picture).
#include "command/cli_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace orvantis {
namespace {

CaptureOptions Parse(std::initializer_list<const char*> words, const char* job_index = nullptr) {
  std::vector<std::string> args{"capture"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseCaptureOptions(int(argv.size()), argv.data(), job_index);
}

TEST(CaptureOptionsTest, DefaultsForOneAddress) {
  const CaptureOptions options = Parse({"example.com"});
  EXPECT_EQ(options.addresses, std::vector<std::string>{"example.com"});
  EXPECT_EQ(options.widths, std::vector<int>{1400});
  EXPECT_EQ(options.height, 900);
  EXPECT_EQ(options.output, "{host}{path}-{width}.{ext}");
  EXPECT_EQ(options.format, kDefaultCaptureFormat);
  EXPECT_EQ(options.shard, (Shard{1, 1}));
  EXPECT_EQ(options.quality, 90);
  EXPECT_EQ(options.timeout_ms, 30000);
  EXPECT_EQ(options.capture_timeout_ms, 600000);
  EXPECT_FALSE(options.skip_existing);
}

TEST(CaptureOptionsTest, ReadsEveryOption) {
  const CaptureOptions options = Parse({"-w",
                                        "375,1024",
                                        "--width",
                                        "1400,375",
                                        "--height",
                                        "700",
                                        "-o",
                                        "out/{n}.{ext}",
                                        "--format",
                                        "BMP",
                                        "--wait",
                                        "250",
                                        "--wait-for",
                                        "window.ready",
                                        "--timeout",
                                        "5000",
                                        "--capture-timeout",
                                        "90000",
                                        "--javascript",
                                        "go()",
                                        "--hide",
                                        ".a",
                                        "--hide",
                                        "#b",
                                        "--max-height",
                                        "4000",
                                        "--scale",
                                        "2",
                                        "--quality",
                                        "75",
                                        "--user-agent",
                                        "Probe/1",
                                        "--shard",
                                        "2/3",
                                        "--skip-existing",
                                        "-i",
                                        "list.txt",
                                        "a.example",
                                        "b.example"});
  EXPECT_EQ(options.widths, (std::vector<int>{375, 1024, 1400}));
  EXPECT_EQ(options.height, 700);
  EXPECT_EQ(options.output, "out/{n}.{ext}");
  EXPECT_EQ(options.format, ImageFormat::kBmp);
  EXPECT_EQ(options.wait_ms, 250);
  EXPECT_EQ(options.wait_for, "window.ready");
  EXPECT_EQ(options.timeout_ms, 5000);
  EXPECT_EQ(options.capture_timeout_ms, 90000);
  EXPECT_EQ(options.javascript, "go()");
  EXPECT_EQ(options.hide, (std::vector<std::string>{".a", "#b"}));
  EXPECT_EQ(options.max_height, 4000);
  EXPECT_EQ(options.scale, 2);
  EXPECT_EQ(options.quality, 75);
  EXPECT_EQ(options.user_agent, "Probe/1");
  EXPECT_EQ(options.shard, (Shard{2, 3}));
  EXPECT_TRUE(options.skip_existing);
  EXPECT_EQ(options.input, "list.txt");
  EXPECT_EQ(options.addresses, (std::vector<std::string>{"a.example", "b.example"}));
}

TEST(CaptureOptionsTest, FormatFollowsTheTemplatesExtension) {
  struct Case {
    const char* output;
    ImageFormat format;
  };
  for (const Case& c :
       {Case{"shot.bmp", ImageFormat::kBmp}, Case{"a/{width}.JPEG", ImageFormat::kJpeg},
        Case{"a/{width}.jpg", ImageFormat::kJpeg}, Case{"{n}.Png", ImageFormat::kPng},
        Case{"{host}.{ext}", kDefaultCaptureFormat}, Case{"-", kDefaultCaptureFormat},
        Case{"v1.2/{n}", kDefaultCaptureFormat}}) {
    EXPECT_EQ(Parse({"-o", c.output, "x"}).format, c.format) << c.output;
  }
  EXPECT_EQ(Parse({"-o", "a.bmp", "--format", "jpeg", "x"}).format, ImageFormat::kJpeg);
}

TEST(CaptureOptionsTest, JobIndexPicksTheShareWhenNoShardIsGiven) {
  EXPECT_EQ(Parse({"--shard-count", "4", "x"}, "0").shard, (Shard{1, 4}));
  EXPECT_EQ(Parse({"--shard-count", "4", "x"}, "3").shard, (Shard{4, 4}));
  EXPECT_EQ(Parse({"--shard", "2/5", "--shard-count", "4", "x"}, "3").shard, (Shard{2, 5}));
  // Without --shard-count the index is not ours to use.
  EXPECT_EQ(Parse({"x"}, "3").shard, (Shard{1, 1}));
}

TEST(CaptureOptionsTest, HelpAndVersionNeedNoAddress) {
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_NE(CaptureHelpText().find("--shard-count"), std::string::npos);
}

struct RefusedCase {
  const char* name;
  std::vector<const char*> words;
  const char* job_index = nullptr;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, IsAUsageErrorWithAMessage) {
  std::vector<std::string> args{"capture"};
  for (const char* word : GetParam().words) args.push_back(word);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  try {
    ParseCaptureOptions(int(argv.size()), argv.data(), GetParam().job_index);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_STRNE(error.what(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    ::testing::Values(RefusedCase{"NoAddress", {"-w", "375"}},
                      RefusedCase{"UnknownOption", {"--colour", "red", "x"}},
                      RefusedCase{"WidthTooSmall", {"-w", "19", "x"}},
                      RefusedCase{"WidthTooLarge", {"-w", "10001", "x"}},
                      RefusedCase{"WidthNotANumber", {"-w", "wide", "x"}},
                      RefusedCase{"WidthHexadecimal", {"-w", "0x400", "x"}},
                      RefusedCase{"WidthListWithAHole", {"-w", "375,,1024", "x"}},
                      RefusedCase{"WidthListEmpty", {"-w", "", "x"}},
                      RefusedCase{"HeightNotANumber", {"--height", "tall", "x"}},
                      RefusedCase{"ScaleThree", {"--scale", "3", "x"}},
                      RefusedCase{"QualityZero", {"--quality", "0", "x"}},
                      RefusedCase{"QualityOver100", {"--quality", "101", "x"}},
                      RefusedCase{"NegativeWait", {"--wait", "-1", "x"}},
                      RefusedCase{"ZeroTimeout", {"--timeout", "0", "x"}},
                      RefusedCase{"ZeroCaptureTimeout", {"--capture-timeout", "0", "x"}},
                      RefusedCase{"CaptureTimeoutOverADay", {"--capture-timeout", "86400001", "x"}},
                      RefusedCase{"UnknownPlaceholder", {"-o", "{host}-{size}.png", "x"}},
                      RefusedCase{"UnclosedPlaceholder", {"-o", "{host", "x"}},
                      RefusedCase{"StrayClosingBrace", {"-o", "host}.png", "x"}},
                      RefusedCase{"EmptyTemplate", {"-o", "", "x"}},
                      RefusedCase{"UnknownExtension", {"-o", "{host}.gif", "x"}},
                      RefusedCase{"UnknownFormat", {"--format", "gif", "x"}},
                      RefusedCase{"ShardZero", {"--shard", "0/3", "x"}},
                      RefusedCase{"ShardPastCount", {"--shard", "4/3", "x"}},
                      RefusedCase{"ShardWithoutCount", {"--shard", "2", "x"}},
                      RefusedCase{"ShardCountWithoutJobIndex", {"--shard-count", "3", "x"}},
                      RefusedCase{"JobIndexPastCount", {"--shard-count", "3", "x"}, "3"},
                      RefusedCase{"JobIndexNotANumber", {"--shard-count", "3", "x"}, "first"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvantis
