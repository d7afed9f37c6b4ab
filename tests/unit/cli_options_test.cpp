// The capture command's command line: what it accepts, what it refuses
// (each refusal is exit status 2 with a message, before any picture).
#include "command/capture/cli_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/texts.h"
#include "command/capture/cli_option_table.h"

namespace orvantis {
namespace {

// Parses the words as if they followed "capture". job_index stands for the value of the
// JOB_COMPLETION_INDEX variable; null means that it is not set, so the result does not depend on
// the environment the tests run in.
CaptureOptions Parse(std::initializer_list<const char*> words, const char* job_index = nullptr) {
  std::vector<std::string> args{"capture"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // argv borrows the characters of args, so args must be complete before this loop and must
  // outlive the parsing.
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseCaptureOptions(int(argv.size()), argv.data(), job_index);
}

// The same for words put together at run time. The job index has no default here, so a call with
// braces and no index can only mean the overload above.
CaptureOptions Parse(std::vector<std::string> args, const char* job_index) {
  args.insert(args.begin(), "capture");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseCaptureOptions(int(argv.size()), argv.data(), job_index);
}

// Every option of the table, given on the command line or set by its
// suite key (as a suite file gives it), lands in the same place with the
// same checks; each has a key of its own and a line in --help. An option
// added to the table without a sample here fails this test.
TEST(CaptureOptionTable, CommandLineAndSuiteKeysAgree) {
  // An option with several values is given once for each of them; an empty list marks a switch
  // that takes no value. Each sample must differ from the option's default, or the last check of
  // the loop fails.
  const std::map<std::string, std::vector<std::string>> samples = {
      {"input", {"list.txt"}},
      {"width", {"375,1024", "1400"}},
      {"height", {"700"}},
      {"output", {"out/{n}.{ext}"}},
      {"format", {"jpeg"}},
      {"wait", {"250"}},
      {"wait-for", {"window.ready"}},
      {"timeout", {"5000"}},
      {"capture-timeout", {"90000"}},
      {"javascript", {"go()"}},
      {"hide", {".ad", "#banner"}},
      {"max-height", {"5000"}},
      {"scale", {"2"}},
      {"quality", {"70"}},
      {"user-agent", {"Bot/1"}},
      {"shard", {"2/3"}},
      {"shard-count", {"4"}},
      {"skip-existing", {}},
      {"timings", {}},
      {"compare-with", {"earlier"}},
      {"private-addresses", {"refuse"}},
      {"header", {"X-Token: abc", "Accept-Language: zh"}},
      {"block", {"*/ads/*", "*://*.tracker.test/*"}},
      {"mask", {"#clock", ".ad"}},
      {"selector", {"main > article"}},
      {"padding", {"8"}},
      {"cookie", {"session=abc", "theme=dark"}},
      {"cookies", {"cookies.txt"}},
      {"auth", {"ann:secret"}},
      {"color-scheme", {"dark"}},
      {"reduced-motion", {}},
      {"timezone", {"Asia/Tokyo"}},
      {"locale", {"de-DE"}},
      {"freeze-time", {"2024-05-01T08:00:00Z"}},
  };
  // The sample for "shard-count" cannot be settled without a job index: index 1 of 4 is share 2 of
  // 4. The same index goes into every parse, the defaults included, so that it cannot be the cause
  // of a difference.
  const char* job_index = "1";
  const CaptureOptions defaults = Parse(std::vector<std::string>{"example.com"}, job_index);
  const std::string help = CaptureHelpText();
  std::set<std::string> keys;
  for (const CaptureOption& option : CaptureOptionTable()) {
    SCOPED_TRACE(option.name);
    const auto sample = samples.find(option.name);
    ASSERT_NE(sample, samples.end()) << "no sample value for this option";
    // insert reports false for a key already in the set, which is how two options sharing one
    // suite key are found.
    EXPECT_TRUE(keys.insert(SuiteKey(option)).second);
    EXPECT_NE(help.find("--" + std::string(option.name)), std::string::npos);

    std::vector<std::string> words;
    // A switch is a single bare word. An option with values is written out again before each one,
    // so "hide" becomes --hide .ad --hide #banner.
    if (sample->second.empty()) words.push_back("--" + std::string(option.name));
    for (const std::string& value : sample->second) {
      words.insert(words.end(), {"--" + std::string(option.name), value});
    }
    words.push_back("example.com");
    const CaptureOptions from_line = Parse(words, job_index);

    CaptureOptions by_key;
    // This path does not go through the command line's parser, so the address has to be set by
    // hand for the two results to be equal.
    by_key.addresses = {"example.com"};
    // Holds what cannot be settled while options are still being applied. The order matters:
    // ApplyCaptureOption fills it, and FinishCaptureOptions then turns it into final values.
    LaterValues later;
    const CaptureOption* found = CaptureOptionByKey(SuiteKey(option));
    // Compares addresses, not contents: the lookup must return the very entry of the table the
    // loop is at. It ends the test on a null result, which the next step would dereference.
    ASSERT_EQ(found, &option);
    ApplyCaptureOption(*found, sample->second, by_key, later);
    // The job index comes in only here, after the option has been applied, just as the parser was
    // given it for the first result.
    FinishCaptureOptions(later, job_index, by_key);
    EXPECT_EQ(from_line, by_key);
    // Guards the equality above against passing for nothing. If an option were ignored on both
    // paths, or its field left out of the comparison, both results would still equal each other,
    // but they would equal the defaults too.
    EXPECT_NE(from_line, defaults) << "the sample changed nothing";
  }
  EXPECT_EQ(CaptureOptionByKey("wait-for"), nullptr);  // keys have '_', not '-'

  // Refused in the same words either way.
  CaptureOptions options;
  LaterValues later;
  try {
    // The value is refused on being applied, before any finishing step. The message names the
    // option as --height although it was looked up by its suite key.
    ApplyCaptureOption(*CaptureOptionByKey("height"), {"tall"}, options, later);
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()),
              "选项 --height 的值无效：\"tall\"，应为 100 到 10000 之间的整数");
  }
}

TEST(CaptureOptionsTest, DefaultsForOneAddress) {
  const CaptureOptions options = Parse({"example.com"});
  EXPECT_EQ(options.addresses, std::vector<std::string>{"example.com"});
  EXPECT_EQ(options.widths, std::vector<int>{1400});
  EXPECT_EQ(options.height, 900);
  // The template is kept as written; its placeholders are not filled in by parsing.
  EXPECT_EQ(options.output, "{host}{path}-{width}.{ext}");
  EXPECT_EQ(options.format, kDefaultCaptureFormat);
  // Share 1 of 1 is the whole list, so a run without sharding needs no special value.
  EXPECT_EQ(options.shard, (Shard{1, 1}));
  EXPECT_EQ(options.quality, 90);
  EXPECT_EQ(options.timeout_ms, 30000);
  EXPECT_EQ(options.capture_timeout_ms, 600000);
  EXPECT_FALSE(options.skip_existing);
  EXPECT_FALSE(options.timings);
  EXPECT_EQ(options.compare_with, "");
}

TEST(CaptureOptionsTest, ReadsEveryOption) {
  // Mixes short and long names, and repeats --width, --hide and --private-addresses, which follow
  // different rules: widths are joined without duplicates, hidden selectors are collected, and for
  // private addresses the later value replaces the earlier.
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
                                        "--timings",
                                        "--compare-with",
                                        "old",
                                        "--private-addresses",
                                        "allow",
                                        "--private-addresses",
                                        "refuse",
                                        "-i",
                                        "list.txt",
                                        "a.example",
                                        "b.example"});
  // "375,1024" and "1400,375" are joined into one list, in which 375 stands once although it was
  // given twice.
  EXPECT_EQ(options.widths, (std::vector<int>{375, 1024, 1400}));
  EXPECT_EQ(options.height, 700);
  EXPECT_EQ(options.output, "out/{n}.{ext}");
  // The format's name is read without regard to case. The template ends in {ext}, so it says
  // nothing about the format itself.
  EXPECT_EQ(options.format, ImageFormat::kBmp);
  EXPECT_EQ(options.wait_ms, 250);
  EXPECT_EQ(options.wait_for, "window.ready");
  EXPECT_EQ(options.timeout_ms, 5000);
  EXPECT_EQ(options.capture_timeout_ms, 90000);
  EXPECT_EQ(options.javascript, "go()");
  // Repeating the option adds to the list in the order given and replaces nothing.
  EXPECT_EQ(options.hide, (std::vector<std::string>{".a", "#b"}));
  EXPECT_EQ(options.max_height, 4000);
  EXPECT_EQ(options.scale, 2);
  EXPECT_EQ(options.quality, 75);
  EXPECT_EQ(options.user_agent, "Probe/1");
  EXPECT_EQ(options.shard, (Shard{2, 3}));
  EXPECT_TRUE(options.skip_existing);
  EXPECT_TRUE(options.timings);
  EXPECT_EQ(options.compare_with, "old");
  EXPECT_TRUE(options.refuse_private_addresses) << "the last one counts";
  EXPECT_EQ(options.input, "list.txt");
  // Addresses on the command line and an input file may be given together; parsing records both
  // and leaves the file's name as it is.
  EXPECT_EQ(options.addresses, (std::vector<std::string>{"a.example", "b.example"}));
}

TEST(CaptureOptionsTest, FormatFollowsTheTemplatesExtension) {
  struct Case {
    const char* output;
    ImageFormat format;
  };
  // The extension counts in capitals or small letters alike. The last three cases have none to go
  // by: {ext} is itself filled from the format, "-" is no file name, and the dot in "v1.2/{n}"
  // belongs to the folder. They get the default format.
  for (const Case& c :
       {Case{"shot.bmp", ImageFormat::kBmp}, Case{"a/{width}.JPEG", ImageFormat::kJpeg},
        Case{"a/{width}.jpg", ImageFormat::kJpeg}, Case{"{n}.Png", ImageFormat::kPng},
        Case{"{host}.{ext}", kDefaultCaptureFormat}, Case{"-", kDefaultCaptureFormat},
        Case{"v1.2/{n}", kDefaultCaptureFormat}}) {
    EXPECT_EQ(Parse({"-o", c.output, "x"}).format, c.format) << c.output;
  }
  // An explicit --format outweighs the extension, even when the two disagree, and the template
  // stays valid.
  EXPECT_EQ(Parse({"-o", "a.bmp", "--format", "jpeg", "x"}).format, ImageFormat::kJpeg);
}

TEST(CaptureOptionsTest, JobIndexPicksTheShareWhenNoShardIsGiven) {
  // The job index counts from 0 and the shares from 1, so with four shares index "0" is share 1
  // and index "3" is share 4.
  EXPECT_EQ(Parse({"--shard-count", "4", "x"}, "0").shard, (Shard{1, 4}));
  EXPECT_EQ(Parse({"--shard-count", "4", "x"}, "3").shard, (Shard{4, 4}));
  // A share given outright wins: neither the count of 4 nor the index has a part in 2/5.
  EXPECT_EQ(Parse({"--shard", "2/5", "--shard-count", "4", "x"}, "3").shard, (Shard{2, 5}));
  // Without --shard-count the index is not ours to use.
  EXPECT_EQ(Parse({"x"}, "3").shard, (Shard{1, 1}));
}

TEST(CaptureOptionsTest, HelpAndVersionNeedNoAddress) {
  // These calls would be refused for having no address if help and version were not exempt from
  // that check.
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_NE(CaptureHelpText().find("--shard-count"), std::string::npos);
}

// Text options take UTF-8 as given, whatever the locale: the tests run in
// the C locale, whose encoding is ASCII.
TEST(CaptureOptionsTest, TextsInUtf8AreTakenAsGivenInAnyLocale) {
  // Covers both ways text comes in, as option values and as a bare address. Each must come back
  // byte for byte, with no conversion through the locale's encoding.
  const CaptureOptions options =
      Parse({"--hide", "#标题", "--hide", ".广告", "--javascript", "document.title = '截图';",
             "--wait-for", "document.title == '截图'", "--user-agent", "浏览器/1.0",
             "/tmp/页面/首页.html"});
  EXPECT_EQ(options.hide, (std::vector<std::string>{"#标题", ".广告"}));
  EXPECT_EQ(options.javascript, "document.title = '截图';");
  EXPECT_EQ(options.wait_for, "document.title == '截图'");
  EXPECT_EQ(options.user_agent, "浏览器/1.0");
  EXPECT_EQ(options.addresses, std::vector<std::string>{"/tmp/页面/首页.html"});
}

// One row of the table below, filled in by position. The two defaults at the end let a row stop
// after its message when the whole message is checked and no job index is needed.
struct RefusedCase {
  const char* name;
  std::vector<const char*> words;
  // The whole message, in the words users' scripts may match; for the
  // parser's own messages, only the part they must name.
  const char* message;
  // True compares the complete message; false only looks for the text somewhere in it.
  bool whole = true;
  // Stands after `whole`, so a row with a job index has to spell out `true` first, as
  // JobIndexPastCount does.
  const char* job_index = nullptr;
};

// GoogleTest calls this to show the parameter; without it a failure would list the struct's raw
// bytes. It is found through the type's namespace, so it has to stay beside RefusedCase.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// Has no set-up of its own; it only ties the rows to the test body through the parameter type.
class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

// Builds the arguments from the row and parses them directly, since the row holds a vector of
// words and Parse above takes only a braced list or strings. The run passes only if a UsageError
// arrives with the right text.
TEST_P(RefusedCommandLine, IsAUsageErrorInItsOwnWords) {
  const RefusedCase& test = GetParam();
  std::vector<std::string> args{"capture"};
  for (const char* word : test.words) args.push_back(word);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  try {
    ParseCaptureOptions(int(argv.size()), argv.data(), test.job_index);
    // FAIL leaves the test at once, which is all right because nothing follows the try block.
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    if (test.whole) {
      EXPECT_EQ(std::string(error.what()), test.message);
    } else {
      // Prints the message on failure, since a failed search would otherwise show only two
      // positions.
      EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos) << error.what();
    }
  }
}

// Most rows add the valid address "x", so that the fault under test is the only one. Limits are
// tried one step outside: widths 19 and 10001 for 20 to 10000, and 86400001 ms for one day. With
// three shares the job index may be 0 to 2, so "3" is refused. The byte FF never occurs in UTF-8,
// and C0 80 is an overlong form it forbids. The lambda turns each row's name into part of the
// test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    ::testing::Values(
        RefusedCase{"NoAddress", {"-w", "375"}, "没有要截取的网址"},
        RefusedCase{"UnknownOption", {"--colour", "red", "x"}, "--colour", false},
        RefusedCase{"WidthTooSmall",
                    {"-w", "19", "x"},
                    "选项 --width 的值无效：\"19\"，应为 20 到 10000 之间的整数"},
        RefusedCase{"WidthTooLarge",
                    {"-w", "10001", "x"},
                    "选项 --width 的值无效：\"10001\"，应为 20 到 10000 之间的整数"},
        RefusedCase{"WidthNotANumber",
                    {"-w", "wide", "x"},
                    "选项 --width 的值无效：\"wide\"，应为 20 到 10000 之间的整数"},
        RefusedCase{"WidthHexadecimal",
                    {"-w", "0x400", "x"},
                    "选项 --width 的值无效：\"0x400\"，应为 20 到 10000 之间的整数"},
        // The empty part between the commas is named, not the whole list.
        RefusedCase{"WidthListWithAHole",
                    {"-w", "375,,1024", "x"},
                    "选项 --width 的值无效：\"\"，应为 20 到 10000 之间的整数"},
        RefusedCase{"WidthListEmpty",
                    {"-w", "", "x"},
                    "选项 --width 的值无效：\"\"，应为 20 到 10000 之间的整数"},
        RefusedCase{"HeightNotANumber",
                    {"--height", "tall", "x"},
                    "选项 --height 的值无效：\"tall\"，应为 100 到 10000 之间的整数"},
        RefusedCase{"ScaleThree",
                    {"--scale", "3", "x"},
                    "选项 --scale 的值无效：\"3\"，应为 1 到 2 之间的整数"},
        RefusedCase{"QualityZero",
                    {"--quality", "0", "x"},
                    "选项 --quality 的值无效：\"0\"，应为 1 到 100 之间的整数"},
        RefusedCase{"QualityOver100",
                    {"--quality", "101", "x"},
                    "选项 --quality 的值无效：\"101\"，应为 1 到 100 之间的整数"},
        RefusedCase{"NegativeWait",
                    {"--wait", "-1", "x"},
                    "选项 --wait 的值无效：\"-1\"，应为 0 到 3600000 之间的整数"},
        RefusedCase{"ZeroTimeout",
                    {"--timeout", "0", "x"},
                    "选项 --timeout 的值无效：\"0\"，应为 1 到 3600000 之间的整数"},
        RefusedCase{"ZeroCaptureTimeout",
                    {"--capture-timeout", "0", "x"},
                    "选项 --capture-timeout 的值无效：\"0\"，应为 1 到 86400000 之间的整数"},
        RefusedCase{"CaptureTimeoutOverADay",
                    {"--capture-timeout", "86400001", "x"},
                    "选项 --capture-timeout 的值无效：\"86400001\"，应为 1 到 86400000 之间的整数"},
        RefusedCase{
            "UnknownPlaceholder",
            {"-o", "{host}-{size}.png", "x"},
            "文件名模板只能含 {host}、{path}、{hash}、{width}、{n}、{ext}：{host}-{size}.png"},
        RefusedCase{"UnclosedPlaceholder",
                    {"-o", "{host", "x"},
                    "文件名模板只能含 {host}、{path}、{hash}、{width}、{n}、{ext}：{host"},
        RefusedCase{"StrayClosingBrace",
                    {"-o", "host}.png", "x"},
                    "文件名模板只能含 {host}、{path}、{hash}、{width}、{n}、{ext}：host}.png"},
        RefusedCase{"EmptyTemplate", {"-o", "", "x"}, "输出文件名模板为空"},
        RefusedCase{"PrivateAddressesNeitherAllowNorRefuse",
                    {"--private-addresses", "block", "x"},
                    "--private-addresses 的值应为 allow 或 refuse：block"},
        RefusedCase{"UnknownExtension",
                    {"-o", "{host}.gif", "x"},
                    "无法从扩展名判断图片格式，请用 --format 指定：{host}.gif"},
        RefusedCase{"UnknownFormat", {"--format", "gif", "x"}, "不支持的图片格式：gif"},
        RefusedCase{"ShardZero", {"--shard", "0/3", "x"}, "分片应写作 I/N（1 ≤ I ≤ N）：0/3"},
        RefusedCase{"ShardPastCount", {"--shard", "4/3", "x"}, "分片应写作 I/N（1 ≤ I ≤ N）：4/3"},
        RefusedCase{"ShardWithoutCount", {"--shard", "2", "x"}, "分片应写作 I/N（1 ≤ I ≤ N）：2"},
        RefusedCase{"ShardCountWithoutJobIndex",
                    {"--shard-count", "3", "x"},
                    "给出 --shard-count 时需要环境变量 JOB_COMPLETION_INDEX"},
        RefusedCase{"JobIndexPastCount",
                    {"--shard-count", "3", "x"},
                    "JOB_COMPLETION_INDEX 应为 0 到 N-1 之间的整数：3",
                    true,
                    "3"},
        RefusedCase{"JobIndexNotANumber",
                    {"--shard-count", "3", "x"},
                    "JOB_COMPLETION_INDEX 应为 0 到 N-1 之间的整数：first",
                    true,
                    "first"},
        // Bytes that are not UTF-8 (here Latin-1 and GB18030).
        RefusedCase{"AddressNotUtf8", {"caf\xE9.test"}, texts::kCliArgumentNotUtf8, false},
        RefusedCase{
            "HideNotUtf8", {"--hide", "#\xB1\xEA\xCC\xE2", "x"}, texts::kCliArgumentNotUtf8, false},
        RefusedCase{
            "ScriptNotUtf8", {"--javascript", "'\xFF'", "x"}, texts::kCliArgumentNotUtf8, false},
        RefusedCase{
            "WaitForNotUtf8", {"--wait-for", "'\xC0\x80'", "x"}, texts::kCliArgumentNotUtf8, false},
        RefusedCase{"UserAgentWithLineFeed",
                    {"--user-agent", "bot\nX-Evil: 1", "x"},
                    texts::kCliBadUserAgent},
        RefusedCase{
            "UserAgentWithCarriageReturn", {"--user-agent", "bot\r", "x"}, texts::kCliBadUserAgent},
        RefusedCase{"UserAgentWithTab", {"--user-agent", "bot\t1", "x"}, texts::kCliBadUserAgent},
        RefusedCase{
            "UserAgentWithDelete", {"--user-agent", "bot\x7F", "x"}, texts::kCliBadUserAgent},
        // The header's place among the --header values, never its value.
        RefusedCase{"SecondHeaderWithoutColon",
                    {"--header", "X-A: 1", "--header", "X-Token s3cret", "x"},
                    "请求头应写作“名称: 值”，第 2 个 --header 中没有冒号"},
        RefusedCase{"EmptyBlockPattern", {"--block", "", "x"}, "--block 的模式不能为空"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvantis
