/*
 * Parses the command line, plans the pairs of pictures and then works through them one at a time,
 * printing the JSON line of a pair before it starts the next. ComparePairOf turns a pair into a
 * PairReport and ReportLine turns that into text, so an Error or a lack of memory in one pair
 * becomes a "failed" line and the run goes on. Errors met while parsing or planning go to standard
 * error instead and end the command before a line is printed. The report's status decides which of
 * its other fields carry a value.
 */
#include "command/compare_command.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>

#include "base/atomic_file.h"
#include "base/glib_string.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "capture/image_reader.h"
#include "capture/picture_compare.h"
#include "command/cli_compare.h"

namespace orvantis {

namespace {

// Also returned when planning the pairs throws an Error and when standard output cannot be
// written.
constexpr int kExitDifferent = 1;
constexpr int kExitUsage = 2;
constexpr const char* kCommandName = "orvantis compare";

void PrintError(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kCommandName, text.c_str());
}

// What a pair's report line says.
struct PairReport {
  std::string status;  // same, changed, added, removed, failed
  std::optional<PictureComparison> comparison;
  // The size of the one picture of a pair on one side only.
  int only_width = 0;
  // Both stay 0 unless a one-sided picture was opened, and ReportLine takes 0 as unknown.
  int only_height = 0;
  // Empty unless the pair differs and a diff picture was asked for; written as null then.
  std::string diff;
  int64_t milliseconds = 0;
  std::string error;
};

// JSON holds text only: bytes that are not UTF-8 (a file name in another
// encoding, say) become U+FFFD, so the line stays valid JSON.
std::string ValidText(const std::string& text) {
  // The length is passed along, so the text is not read up to a NUL. A lone byte 0xE9 in
  // "caf\xE9.png" comes out as U+FFFD.
  return TakeGlibString(g_utf8_make_valid(text.data(), gssize(text.size())));
}

void AddRect(JsonBuilder* builder, const char* name, const PixelRect& rect) {
  json_builder_set_member_name(builder, name);
  json_builder_begin_object(builder);
  // The first element spells out std::pair, which fixes the list's element type; bare braces alone
  // could not be deduced.
  for (const auto& [member, value] :
       {std::pair{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}}) {
    json_builder_set_member_name(builder, member);
    json_builder_add_int_value(builder, value);
  }
  json_builder_end_object(builder);
}

// Writes the same members for any status, with null or an empty array where there is nothing to
// tell, so a consumer can rely on the line's shape.
std::string ReportLine(const ComparePair& pair, const PairReport& report) {
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_object(builder);
  const auto text = [builder](const char* name, const std::string& value) {
    json_builder_set_member_name(builder, name);
    // An empty string stands for "none" throughout: the missing side of a pair, no diff picture,
    // no error.
    if (value.empty()) {
      json_builder_add_null_value(builder);
    } else {
      json_builder_add_string_value(builder, ValidText(value).c_str());
    }
  };
  const auto number = [builder](const char* name, std::optional<int64_t> value) {
    json_builder_set_member_name(builder, name);
    if (value) {
      json_builder_add_int_value(builder, *value);
    } else {
      json_builder_add_null_value(builder);
    }
  };
  text("before", pair.before);
  text("after", pair.after);
  text("status", report.status);
  const PictureComparison* comparison = report.comparison ? &*report.comparison : nullptr;
  const bool before_only = report.status == "removed";
  const bool after_only = report.status == "added";
  // Picks one of four numbers. With a comparison both sides are known; for a "removed" picture of
  // 800 x 600 the before members give 800 and 600 and the after members null. A "failed" pair
  // matches neither side, so all four are null.
  const auto size = [&](bool before, bool width) -> std::optional<int64_t> {
    if (comparison) {
      return before ? (width ? comparison->before_width : comparison->before_height)
                    : (width ? comparison->after_width : comparison->after_height);
    }
    if ((before && before_only) || (!before && after_only)) {
      if (report.only_width > 0) return width ? report.only_width : report.only_height;
    }
    return std::nullopt;
  };
  number("before_width", size(true, true));
  number("before_height", size(true, false));
  number("after_width", size(false, true));
  number("after_height", size(false, false));
  json_builder_set_member_name(builder, "width_changed");
  if (comparison) {
    json_builder_add_boolean_value(builder, comparison->width_changed());
  } else {
    json_builder_add_null_value(builder);
  }
  number("changed_pixels",
         comparison ? std::optional<int64_t>(comparison->changed_pixels) : std::nullopt);
  json_builder_set_member_name(builder, "regions");
  json_builder_begin_array(builder);
  if (comparison) {
    for (const PictureRegion& region : comparison->regions) {
      json_builder_begin_object(builder);
      json_builder_set_member_name(builder, "kind");
      json_builder_add_string_value(builder, RegionKindName(region.kind));
      AddRect(builder, "before", region.before);
      AddRect(builder, "after", region.after);
      json_builder_end_object(builder);
    }
  }
  json_builder_end_array(builder);
  text("diff", report.diff);
  number("milliseconds", report.milliseconds);
  text("error", report.error);
  json_builder_end_object(builder);

  // The root can be taken because the outer object was closed just above.
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  g_autoptr(JsonGenerator) generator = json_generator_new();
  json_generator_set_root(generator, root);
  // Pretty-printing is left off, so the JSON has no line breaks and a pair stays on one line.
  return TakeGlibString(json_generator_to_data(generator, nullptr));
}

// Makes the folder a diff picture goes into.
void MakeFolderFor(const std::string& file) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  // A bare file name has no parent to make, and g_mkdir_with_parents also returns 0 for a folder
  // that already exists.
  if (folder.empty() || g_mkdir_with_parents(folder.c_str(), 0777) == 0) return;
  throw Error(FormatText(texts::kCompareCannotMakeFolder, {{"folder", folder}}) +
              SystemReason(errno));
}

// Measures the whole handling of a pair, failures included, and reports Error and std::bad_alloc
// through the status rather than passing them on.
PairReport ComparePairOf(const ComparePair& pair, const CompareOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  PairReport report;
  try {
    if (pair.before.empty() || pair.after.empty()) {
      // Set before the file is opened; if opening throws, the handlers below replace it with
      // "failed".
      report.status = pair.before.empty() ? "added" : "removed";
      // The picture is opened for its size alone, as there is nothing to compare it with.
      const std::unique_ptr<ImageReader> reader =
          OpenImageReader(pair.before.empty() ? pair.after : pair.before);
      report.only_width = reader->width();
      report.only_height = reader->height();
    } else {
      CompareSettings settings;
      settings.threshold = options.threshold;
      settings.include_antialiasing = options.include_antialiasing;
      if (!options.output.empty()) {
        settings.diff_path = DiffPicturePath(options.output, pair);
        // Done before the comparison, which receives the path, and so also for a pair that turns
        // out the same.
        MakeFolderFor(settings.diff_path);
      }
      report.comparison = ComparePictures(pair.before, pair.after, settings);
      report.status = report.comparison->same() ? "same" : "changed";
      // A pair that is the same names no diff picture, even though a path was set.
      if (!report.comparison->same()) report.diff = settings.diff_path;
    }
  } catch (const Error& error) {
    report.status = "failed";
    report.error = error.what();
  } catch (const std::bad_alloc&) {
    report.status = "failed";
    report.error = texts::kOutOfMemory;
  }
  // An exception can come after some results were stored, for example while the diff path is
  // copied. Clearing them keeps a failed line from showing a comparison.
  if (report.status == "failed") {
    report.comparison.reset();
    report.diff.clear();
  }
  // A steady clock is not moved by changes to the system time. The cast cuts off fractions, so 1.9
  // ms is reported as 1.
  report.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
  return report;
}

}  // namespace

int RunCompareCommand(int argc, char** argv) {
  g_set_prgname(kCommandName);
  CompareOptions options;
  std::vector<ComparePair> pairs;
  try {
    // Skips the program name, so the parser finds the word "compare" where argv[0] would be.
    options = ParseCompareOptions(argc - 1, argv + 1);
    if (options.help) {
      std::fputs(CompareHelpText().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("orvantis %s\n", ORVANTIS_VERSION);
      return 0;
    }
    // Planned in full before the first comparison, so an Error here leaves standard output empty.
    pairs = PlanComparePairs(options.before, options.after);
  } catch (const UsageError& error) {
    PrintError(error.what());
    std::fprintf(stderr, "%s\n", texts::kCompareUsageHint);
    return kExitUsage;
  } catch (const Error& error) {
    PrintError(error.what());
    return kExitDifferent;
  }

  bool all_same = true;
  for (const ComparePair& pair : pairs) {
    const PairReport report = ComparePairOf(pair, options);
    // A difference is remembered but does not end the loop; the pairs after it are still compared.
    if (report.status != "same") all_same = false;
    // Cleared so that the message cannot name a stale error from the comparison; EIO stands in
    // when the failed write sets none.
    errno = 0;
    // Flushing after each line lets a reader on a pipe follow the progress and brings out write
    // errors that buffering would hide until later. On failure the remaining pairs are not
    // compared.
    if (std::fprintf(stdout, "%s\n", ReportLine(pair, report).c_str()) < 0 ||
        std::fflush(stdout) != 0) {
      PrintError(texts::kCliStandardOutputFailed + SystemReason(errno != 0 ? errno : EIO));
      return kExitDifferent;
    }
  }
  return all_same ? 0 : kExitDifferent;
}

}  // namespace orvantis
