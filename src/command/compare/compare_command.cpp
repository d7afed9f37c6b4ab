/*
 * Runs the comparison command from its arguments to its exit status. It parses and plans first,
 * then makes the output folders, then compares the pairs one at a time, printing a JSON line for
 * each as it finishes. With a report, every outcome is also kept, and the page is written after
 * the last pair. A pair that fails becomes an outcome with status "failed" and does not stop the
 * others. Messages go to standard error, so standard output carries only the JSON lines.
 */
#include "command/compare/compare_command.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/glib_string.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "command/cli_closed_pipe.h"
#include "command/compare/cli_compare.h"
#include "command/compare/cli_compare_page.h"
#include "command/compare_report.h"
#include "command/report_json.h"
#include "compare/picture_compare.h"

namespace orvantis {

namespace {

// Also the status for failures other than a bad command line, such as a folder that cannot be made
// or a report that cannot be written.
constexpr int kExitDifferent = 1;
constexpr int kExitUsage = 2;
constexpr const char* kCommandName = "orvantis compare";

void PrintError(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kCommandName, text.c_str());
}

std::string ReportLine(const ComparePair& pair, const ComparisonOutcome& outcome,
                       int64_t milliseconds) {
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_object(builder);
  // Pointers keep the paths from being copied into the list. The missing side of a pair is an
  // empty string here.
  for (const auto& [name, path] : {std::pair{"before", &pair.before}, {"after", &pair.after}}) {
    AddTextOrNullMember(builder, name, *path);
  }
  AddComparisonMembers(builder, outcome);
  AddNumberMember(builder, "milliseconds", milliseconds);
  json_builder_end_object(builder);
  return JsonLine(builder);
}

// Makes the folder a diff picture goes into; false with the outcome's
// error when it cannot.
bool MakeFolderFor(const std::string& file, ComparisonOutcome& outcome) {
  // Made per file, not once for the output folder, because pair names can contain subfolders:
  // "sub/a.png" needs "out/sub".
  const std::string folder = std::filesystem::path(file).parent_path().string();
  try {
    MakeFolders(folder, FormatText(texts::kCompareCannotMakeFolder, {{"folder", folder}}));
    return true;
  } catch (const Error& error) {
    outcome.status = "failed";
    outcome.error = error.what();
    return false;
  }
}

// Where the comparison of the pair numbered `index` writes the report's
// small pictures, under names of its own until the report takes them.
ExcerptPaths ReportExcerpts(const std::string& report, size_t index) {
  // Called twice for each compared pair, once to tell the comparison where to write and once to
  // tell the report where to look, so the names must depend on the arguments alone. The "pair"
  // prefix keeps them apart from the page's own numbered names, which follow another order;
  // renaming one pair's files cannot overwrite those of another.
  const std::string stem =
      (std::filesystem::path(ReportFilesFolder(report)) / ("pair" + std::to_string(index)))
          .string();
  return {stem + "-before.png", stem + "-after.png", stem + "-diff.png", stem + "-before-r",
          stem + "-after-r"};
}

ComparisonOutcome ComparePairOf(const ComparePair& pair, size_t index,
                                const CompareOptions& options) {
  // A subfolder that could not be listed has no pictures to read, so its listing error becomes the
  // outcome directly.
  if (!pair.error.empty()) {
    ComparisonOutcome outcome;
    outcome.status = "failed";
    outcome.error = pair.error;
    return outcome;
  }
  CompareSettings settings;
  settings.threshold = options.threshold;
  settings.include_antialiasing = options.include_antialiasing;
  settings.masks = options.masks;
  // A report without --output keeps its diff pictures in its own folder.
  const std::string diff_folder =
      !options.output.empty() || options.report.empty()
          ? options.output
          : (std::filesystem::path(ReportFilesFolder(options.report)) / "diff").string();
  // A picture present on one side only has nothing to be compared with, so no diff path is set and
  // no folder made for it.
  if (!diff_folder.empty() && !pair.before.empty() && !pair.after.empty()) {
    settings.diff_path = DiffPicturePath(diff_folder, pair);
    if (options.side_by_side) settings.side_by_side_path = SideBySidePath(diff_folder, pair);
    ComparisonOutcome outcome;
    if (!MakeFolderFor(settings.diff_path, outcome)) return outcome;
  }
  if (!options.report.empty() && !pair.before.empty() && !pair.after.empty()) {
    settings.excerpts = ReportExcerpts(options.report, index);
    ComparisonOutcome outcome;
    // One call is enough, as all the excerpts of a pair share one folder.
    if (!MakeFolderFor(settings.excerpts.before_thumbnail, outcome)) return outcome;
  }
  return CompareFiles(pair.before, pair.after, settings);
}

}  // namespace

int RunCompareCommand(int argc, char** argv) {
  g_set_prgname(kCommandName);
  CompareOptions options;
  std::vector<ComparePair> pairs;
  try {
    // Drops the first argument, so that the next one takes the place of the program name, which
    // ParseCompareOptions expects at index 0.
    options = ParseCompareOptions(argc - 1, argv + 1);
    if (options.help) {
      std::fputs(CompareHelpText().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("orvantis %s\n", ORVANTIS_VERSION);
      return 0;
    }
    pairs = PlanComparePairs(options.before, options.after);
  } catch (const UsageError& error) {
    PrintError(error.what());
    std::fprintf(stderr, "%s\n", texts::kCompareUsageHint);
    return kExitUsage;
  } catch (const Error& error) {
    PrintError(error.what());
    return kExitDifferent;
  }

  // Whatever would be written through a planted link is refused before
  // anything is compared or written.
  try {
    if (!options.output.empty()) {
      MakeFolders(options.output,
                  FormatText(texts::kCompareCannotMakeFolder, {{"folder", options.output}}));
    }
    if (!options.report.empty()) PrepareCompareReport(options.report);
  } catch (const Error& error) {
    PrintError(error.what());
    return kExitDifferent;
  }

  // Must come before the first line is printed, so that a reader that has gone away shows up as a
  // failed write below and the remaining pairs are still compared.
  TreatClosedPipeAsWriteError();
  bool all_same = true;
  bool lines_lost = false;
  std::vector<ReportEntry> entries;
  for (size_t index = 0; index < pairs.size(); ++index) {
    const ComparePair& pair = pairs[index];
    const auto start = std::chrono::steady_clock::now();
    const ComparisonOutcome outcome = ComparePairOf(pair, index, options);
    const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
    if (outcome.status != "same") all_same = false;
    if (!options.report.empty()) {
      // Stored before the check for lost lines, so the report stays complete even when standard
      // output fails.
      entries.push_back(
          {pair, outcome.status, outcome.comparison, outcome.diff, outcome.error,
           outcome.comparison ? ReportExcerpts(options.report, index) : ExcerptPaths{}});
    }
    if (lines_lost) continue;
    // Cleared so that an error left by the comparison is not reported as the reason; if the write
    // fails without setting it, EIO is used.
    errno = 0;
    // Flushing after each line passes it on as soon as its pair is done, and brings a write error
    // to light at that pair rather than at exit.
    if (std::fprintf(stdout, "%s\n", ReportLine(pair, outcome, milliseconds).c_str()) < 0 ||
        std::fflush(stdout) != 0) {
      // Said once; the comparison goes on for the report and the diff pictures.
      PrintError(texts::kCliStandardOutputFailed + SystemReason(errno != 0 ? errno : EIO));
      lines_lost = true;
    }
  }
  if (!options.report.empty()) {
    try {
      WriteCompareReport(options.report, entries);
    } catch (const Error& error) {
      PrintError(error.what());
      return kExitDifferent;
    }
  }
  // Success needs every pair the same and every line delivered. Two folders without any pictures
  // give no pairs and count as the same.
  return all_same && !lines_lost ? 0 : kExitDifferent;
}

}  // namespace orvantis
