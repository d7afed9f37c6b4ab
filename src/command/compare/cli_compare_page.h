#pragma once

// The HTML report of `orvantis compare --report FILE.html`: one page that
// lists the pairs, changed ones first, with thumbnails of both pictures and
// the diff picture, and their regions; clicking a region shows it at full
// size in both pictures. The pictures themselves are linked by relative
// path, never embedded; thumbnails and region crops are small PNGs written
// once into FILE_files/ beside the page, so a browser opening the page from
// disk decodes only small pictures, lazily, whatever the pictures' heights.
// No toolkit: the unit tests use this without a display.

#include <optional>
#include <string>
#include <vector>

#include "command/compare/cli_compare.h"
#include "compare/picture_compare.h"

namespace orvantis {

// One pair as the report shows it.
struct ReportEntry {
  ComparePair pair;
  std::string status;  // same, changed, added, removed, failed
  std::optional<PictureComparison> comparison;
  std::string diff;  // the diff picture's path, or empty
  std::string error;
  // The small pictures the comparison wrote as it read the pictures
  // (CompareSettings::excerpts; their sizes in `comparison`): the page
  // takes them under its own names instead of reading the pictures again.
  ExcerptPaths excerpts = {};
};

// The folder beside `report` that holds its small pictures: the report's
// name without its extension, and "_files".
std::string ReportFilesFolder(const std::string& report);

// Checks, before anything is compared, that the page can be written at
// `report` (no device or planted link there) and makes its folder of small
// pictures, checked the same way. Throws Error saying why not.
void PrepareCompareReport(const std::string& report);

// Writes the page at `report` and its small pictures. A picture that
// cannot be read leaves its thumbnail or crops out, not the page. Throws
// Error when the folder or the page cannot be written.
void WriteCompareReport(const std::string& report, const std::vector<ReportEntry>& entries);

}  // namespace orvantis
