#pragma once

// The options of `orvantis compare` and the pairs of pictures they name.
// No toolkit: the unit tests use this without a display.

#include <string>
#include <vector>

#include "command/cli_usage_error.h"
#include "compare/picture_compare.h"

namespace orvantis {

struct CompareOptions {
  bool help = false;
  bool version = false;
  std::string before;  // a picture or a folder, as given
  std::string after;
  double threshold = kDefaultColourThreshold;
  bool include_antialiasing = false;
  std::string output;  // the diff pictures' folder, or empty
  std::string report;  // the HTML report's file, or empty
  bool side_by_side = false;
  // --mask-rect, in the order given.
  std::vector<PictureMask> masks = {};
};

// Reads the arguments after the command word (argv[0] is the program's
// name). Throws UsageError for an unknown option, a bad threshold, or not
// exactly two pictures or folders, and for --side-by-side without a folder
// for the diff pictures (--output or --report).
CompareOptions ParseCompareOptions(int argc, char** argv);

// "X,Y,W,H" as a rectangle of pixels whose content is not compared: four
// plain decimal numbers, X and Y from 0, W and H from 1. Throws UsageError.
PictureMask ParseMaskRect(const std::string& text);

// The --help text of the command.
std::string CompareHelpText();

// One pair to compare: both files, or one of them for a picture on one
// side only (the other is empty).
struct ComparePair {
  std::string before;
  std::string after;
  // The name its diff picture is named after: the relative name in the
  // folders, or AFTER's file name.
  std::string name;
  // Why the pair cannot be compared, found while listing: a subfolder that
  // cannot be read (then `name` is the subfolder's, and before or after
  // the folder itself).
  std::string error = {};
  bool operator==(const ComparePair&) const = default;
};

// The pairs of `before` and `after`: the two pictures themselves, or for
// two folders every picture file in either (by extension, in subfolders
// too), paired by relative name, in the order of the names. Anything that
// is not a folder counts as a picture (a missing file fails when it is
// read). A subfolder that cannot be listed is a pair of its own with its
// error; the rest is compared. Throws UsageError for a folder against a
// picture, and Error for a BEFORE or AFTER folder that cannot be listed.
std::vector<ComparePair> PlanComparePairs(const std::string& before, const std::string& after);

// The diff picture's path for `pair` in `folder`: its name and ".diff.png"
// (the extension stays, so "a.jpg" and "a.png" get diff pictures of their own).
std::string DiffPicturePath(const std::string& folder, const ComparePair& pair);

// The side-by-side picture's path for `pair` in `folder`: its name and ".sides.png".
std::string SideBySidePath(const std::string& folder, const ComparePair& pair);

}  // namespace orvantis
