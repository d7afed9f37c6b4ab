/*
 * Turns the command line of a comparison into checked options, and two paths into the list of
 * pairs to compare. GLib fills a RawOptions, from which ParseCompareOptions copies into a
 * CompareOptions, checking the numbers on the way and throwing UsageError at the first bad one.
 * PlanComparePairs then works on the file system: it lists each folder recursively and merges both
 * listings in a map keyed by relative name, which both pairs and sorts them. The path functions at
 * the end derive output names from a planned pair's name and touch no files.
 */
#include "command/compare/cli_compare.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "base/atomic_file.h"
#include "base/text_format.h"
#include "base/text_values.h"
#include "base/texts.h"
#include "command/cli_option_context.h"
#include "picture/image_formats.h"

namespace orvantis {

namespace {

// The option values as GLib hands them over; the destructor frees them (a
// member cannot be g_autofree).
struct RawOptions {
  gboolean help = FALSE;
  gboolean version = FALSE;
  gchar* threshold = nullptr;
  gboolean include_antialiasing = FALSE;
  gchar* output = nullptr;
  gchar* report = nullptr;
  gboolean side_by_side = FALSE;
  gchar** mask_rects = nullptr;
  gchar** paths = nullptr;

  // Options that were not given are still null here, which both g_free and g_strfreev accept.
  // Whatever has to outlive the parsing must be copied out first, as ParseCompareOptions does by
  // assigning to std::string.
  ~RawOptions() {
    g_strfreev(mask_rects);
    g_free(threshold);
    g_free(output);
    g_free(report);
    g_strfreev(paths);
  }
};

// A new context, for g_autoptr(GOptionContext). Values are taken as the
// bytes given: they are file names, or a number checked here.
GOptionContext* MakeContext(RawOptions& raw) {
  using namespace texts;
  // The entries hold the addresses of the fields of `raw`, and parsing writes through them, so
  // `raw` must outlive the context. Callers declare it first, so that it is destroyed last.
  const GOptionEntry entries[] = {
      {"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, kCliHelpHelp, nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, kCliHelpVersion, nullptr},
      {"threshold", 't', 0, G_OPTION_ARG_FILENAME, &raw.threshold, kCompareHelpThreshold,
       kCompareArgThreshold},
      {"include-antialiasing", 0, 0, G_OPTION_ARG_NONE, &raw.include_antialiasing,
       kCompareHelpAntialiasing, nullptr},
      {"output", 'o', 0, G_OPTION_ARG_FILENAME, &raw.output, kCompareHelpOutput, kCompareArgFolder},
      {"report", 0, 0, G_OPTION_ARG_FILENAME, &raw.report, kCompareHelpReport, kCompareArgReport},
      {"side-by-side", 0, 0, G_OPTION_ARG_NONE, &raw.side_by_side, kCompareHelpSideBySide, nullptr},
      {"mask-rect", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.mask_rects, kCompareHelpMaskRect,
       kCompareArgRect},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &raw.paths, nullptr, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  return NewOptionContext(entries, kCompareParameters, kCompareSummary, kCompareDescription);
}

// The character check lets through digits and dots only, and the strtod end pointer then catches
// what is still no number: "12.5" gives 12.5, while "1.2.3" stops at the second dot and "."
// converts nothing, so both are refused. The bounds 0 and 255 are themselves allowed.
// g_ascii_strtod reads "." as the decimal point whatever the locale.
double ThresholdOption(const gchar* text) {
  const std::string trimmed = Trimmed(text);
  // Plain decimal numbers only: no "inf", "nan" or hexadecimal.
  const bool decimal = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
  gchar* end = nullptr;
  const double value = decimal ? g_ascii_strtod(trimmed.c_str(), &end) : -1;
  if (!decimal || end == nullptr || *end != '\0' || value < 0 || value > 255) {
    throw UsageError(FormatText(texts::kCompareBadThreshold, {{"value", text}}));
  }
  return value;
}

}  // namespace

// Splitting without a limit makes a surplus field visible: "0,10,20,30" has four parts and passes,
// whereas "0,10,20,30," has a fifth, empty one and is refused rather than cut short.
PictureMask ParseMaskRect(const std::string& text) {
  const auto refuse = [&text] {
    return UsageError(FormatText(texts::kCompareBadMaskRect, {{"value", text}}));
  };
  g_auto(GStrv) parts = g_strsplit(text.c_str(), ",", -1);
  if (g_strv_length(parts) != 4) throw refuse();
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::string part = Trimmed(parts[i]);
    // Plain decimal numbers only: no sign, no "0x".
    const bool decimal = !part.empty() && std::all_of(part.begin(), part.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    // The digit check cannot tell whether the number fits, so IntegerValue may still give no
    // value; both cases end in the same refusal.
    const std::optional<int32_t> value = decimal ? IntegerValue(part) : std::nullopt;
    // The first two fields are the position and may be 0; the last two are the size and start at
    // 1, so no mask is empty. "0,0,1,1" is the smallest one.
    if (!value || *value < (i < 2 ? 0 : 1)) throw refuse();
    values[i] = *value;
  }
  return {values[0], values[1], values[2], values[3]};
}

namespace {

// Goes by the extension alone and does not open the file. The dot is cut off before the lookup,
// and a name ending in a bare dot has an extension of length 1 and is no picture.
bool IsPictureName(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return extension.size() > 1 && FormatNamed(extension.substr(1)).has_value();
}

// What a folder holds, by names relative to it: the picture files, and the
// subfolders that could not be listed with the reason.
struct FolderListing {
  std::map<std::string, std::string> pictures;
  std::map<std::string, std::string> unreadable;
};

// Lists `folder` and its subfolders into `listing`. Throws Error when
// `folder` itself (the top) cannot be listed.
void ListPictures(const std::filesystem::path& top, const std::filesystem::path& folder,
                  FolderListing& listing) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  std::vector<fs::path> subfolders;
  // The error-code form of increment makes a failure in the middle of a folder end the loop like a
  // failure to open it, and the check after the loop handles both.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    std::error_code ignored;
    // A link to a folder is not followed into, as it could loop.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      // Subfolders wait until this folder has been read to its end. If reading fails, they are not
      // visited, though pictures already found stay in the listing.
      subfolders.push_back(entry.path());
    } else if (entry.is_regular_file(ignored) && IsPictureName(entry.path())) {
      listing.pictures.emplace(entry.path().lexically_relative(top).string(),
                               entry.path().string());
    }
  }
  if (error) {
    const std::string reason =
        FormatText(texts::kCompareCannotListFolder, {{"folder", folder.string()}}) +
        SystemReason(error.value());
    // In the recursion `top` stays the same while `folder` changes, so this holds only for the
    // folder the user named; a failure further down is recorded and the remaining folders are
    // still listed.
    if (folder == top) throw Error(reason);
    listing.unreadable.emplace(folder.lexically_relative(top).string(), reason);
    return;
  }
  for (const fs::path& subfolder : subfolders) ListPictures(top, subfolder, listing);
}

}  // namespace

std::string CompareHelpText() {
  RawOptions raw;
  g_autoptr(GOptionContext) context = MakeContext(raw);
  return OptionHelpText(context);
}

CompareOptions ParseCompareOptions(int argc, char** argv) {
  RawOptions raw;
  g_autoptr(GOptionContext) context = MakeContext(raw);
  ParseArguments(context, argc, argv);
  CompareOptions options;
  options.help = raw.help;
  options.version = raw.version;
  // Returns before the paths are counted, so that --help and --version work without any pictures.
  if (options.help || options.version) return options;
  if (raw.paths == nullptr || g_strv_length(raw.paths) != 2) {
    throw UsageError(texts::kCompareNeedTwo);
  }
  options.before = raw.paths[0];
  options.after = raw.paths[1];
  if (raw.threshold) options.threshold = ThresholdOption(raw.threshold);
  options.include_antialiasing = raw.include_antialiasing;
  if (raw.output) options.output = raw.output;
  if (raw.report) options.report = raw.report;
  options.side_by_side = raw.side_by_side;
  // The array is null when no --mask-rect was given, and otherwise ends with a null pointer.
  for (gchar** rect = raw.mask_rects; rect != nullptr && *rect != nullptr; ++rect) {
    options.masks.push_back(ParseMaskRect(*rect));
  }
  // Tests the copied strings, so an empty --output or --report counts as not given.
  if (options.side_by_side && options.output.empty() && options.report.empty()) {
    throw UsageError(texts::kCompareSideBySideNeedsFolder);
  }
  return options;
}

std::vector<ComparePair> PlanComparePairs(const std::string& before, const std::string& after) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const bool before_folder = fs::is_directory(before, ignored);
  const bool after_folder = fs::is_directory(after, ignored);
  if (before_folder != after_folder) {
    throw UsageError(texts::kCompareFileAndFolder + (before_folder ? before : after));
  }
  if (!before_folder) return {{before, after, fs::path(after).filename().string()}};

  std::map<std::string, ComparePair> pairs;
  // The pointer to member picks the field to fill, so the same loop serves both sides. A name
  // found in both folders reaches the same map entry twice and ends up with both paths; a name
  // found in one leaves the other path empty.
  for (const auto& [folder, side] :
       {std::pair{&before, &ComparePair::before}, std::pair{&after, &ComparePair::after}}) {
    FolderListing listing;
    ListPictures(*folder, *folder, listing);
    for (const auto& [name, path] : listing.pictures) pairs[name].*side = path;
    for (const auto& [name, reason] : listing.unreadable) {
      // The slash keeps the key apart from that of a picture with the same name: a folder "a.png"
      // in one tree and a file "a.png" in the other stay two pairs. When the subfolder is
      // unreadable on both sides, the reason from the second folder replaces the first.
      ComparePair& pair = pairs[name + "/"];
      pair.*side = (fs::path(*folder) / name).string();
      pair.error = reason;
    }
  }
  std::vector<ComparePair> planned;
  // Walking the map gives the order of the names, whatever order the file system listed them in.
  for (auto& [name, pair] : pairs) {
    pair.name = name;
    planned.push_back(std::move(pair));
  }
  return planned;
}

// A pair from a subfolder keeps its relative path: "sub/a.png" in "out" gives
// "out/sub/a.png.diff.png". The caller has to make that folder before writing.
std::string DiffPicturePath(const std::string& folder, const ComparePair& pair) {
  return (std::filesystem::path(folder) / (pair.name + ".diff.png")).string();
}

std::string SideBySidePath(const std::string& folder, const ComparePair& pair) {
  return (std::filesystem::path(folder) / (pair.name + ".sides.png")).string();
}

}  // namespace orvantis
