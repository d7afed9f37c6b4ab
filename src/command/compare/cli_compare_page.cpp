/*
 * Builds the HTML report of a finished comparison, together with the small pictures it shows.
 * WriteCompareReport sorts the entries by status, has PairSection turn each into a fragment, and
 * writes the page last, once the pictures it links to have been dealt with. For each side,
 * PairSection first tries to rename the excerpts the comparison left behind, and reads the picture
 * again only if that fails. Both ways fill the same Side, from which the thumbnail and crop markup
 * is made. PrepareCompareReport is meant to run before the comparisons, so that an unwritable
 * target is found early.
 */
#include "command/compare/cli_compare_page.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/glib_string.h"
#include "base/page_template.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "command/compare/report_templates.h"
#include "compare/picture_excerpts.h"

namespace orvantis {

namespace {

namespace fs = std::filesystem;

// The order of the page: what needs a look first.
int StatusRank(const std::string& status) {
  // The position in this list is both the sort key and the index into the counts of
  // WriteCompareReport, whose summary reads them by number: "changed" is 0 and "same" is 4. A
  // change of order here has to be made there too.
  for (int rank = 0; const char* name : {"changed", "failed", "added", "removed", "same"}) {
    if (status == name) return rank;
    ++rank;
  }
  // An unknown status sorts last and has a slot of its own in the counts, which therefore need six
  // places.
  return 5;
}

const char* StatusText(const std::string& status) {
  using namespace texts;
  if (status == "changed") return kReportStatusChanged;
  if (status == "failed") return kReportStatusFailed;
  if (status == "added") return kReportStatusAdded;
  if (status == "removed") return kReportStatusRemoved;
  return kReportStatusSame;
}

const char* RegionText(PictureRegion::Kind kind) {
  switch (kind) {
    case PictureRegion::kInserted:
      return texts::kReportRegionInserted;
    case PictureRegion::kRemoved:
      return texts::kReportRegionRemoved;
    case PictureRegion::kChanged:
      break;
  }
  // Stands after the switch so that a value outside the enumeration also gets a text.
  return texts::kReportRegionChanged;
}

// A relative address of `path` from the folder `base`, each byte outside
// the unreserved ones percent-encoded.
std::string Link(const fs::path& path, const fs::path& base) {
  // Both paths are made absolute and normalised first, because lexically_relative compares them
  // part by part and a relative path against an absolute one gives no result. With base "/out",
  // "/out/r_files/0001-diff.png" becomes "r_files/0001-diff.png".
  const fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(
      fs::absolute(base).lexically_normal());
  // The relative path is empty when none can be formed, for example between two drives; the path
  // as given is used then.
  const std::string text = relative.empty() ? path.string() : relative.generic_string();
  // The slash is exempt so that the folders stay separate parts of the address, while a space
  // becomes "%20" and non-ASCII bytes are encoded one by one.
  return TakeGlibString(g_uri_escape_string(text.c_str(), "/", FALSE));
}

std::string Rect(const PixelRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) +
         "," + std::to_string(rect.height);
}

// The small pictures of one side of a pair, written; sizes empty when the
// picture could not be read.
struct Side {
  std::string thumbnail;  // the file written, or empty
  ExcerptSizes sizes;
  std::vector<std::string> crops;  // per region, the file or empty
};

// Makes the excerpts by reading `picture`, for the cases where the comparison left none to take.
// Regions count from 1 in the file names: stem "0007-before" gives "0007-before.png",
// "0007-before-r1.png" and so on. An empty `picture`, as for a pair with one side only, gives an
// empty Side.
Side WriteSide(const std::string& picture, const std::string& stem,
               const std::vector<PixelRect>& rects) {
  Side side;
  if (picture.empty()) return side;
  std::vector<ExcerptCrop> crops;
  for (size_t i = 0; i < rects.size(); ++i) {
    crops.push_back({rects[i], stem + "-r" + std::to_string(i + 1) + ".png"});
  }
  try {
    side.sizes = WritePictureExcerpts(picture, stem + ".png", crops);
  } catch (const Error&) {
    // The page still lists the pair, without this picture's excerpts: its
    // failure is in the pair's report line.
    return side;
  }
  side.thumbnail = stem + ".png";
  for (size_t i = 0; i < rects.size(); ++i) {
    // A crop without area has no file to link. Its empty entry keeps `crops` in step with the
    // regions, so that an index means the same region in both.
    const PixelRect& size = side.sizes.crops[i];
    side.crops.push_back(size.width > 0 && size.height > 0 ? crops[i].path : "");
  }
  return side;
}

// The small pictures a comparison made of one side, renamed to the page's
// names; false, leaving `side` alone, when it made no thumbnail.
bool TakeMadeSide(const std::string& thumbnail, const std::string& crops, const ExcerptSizes& sizes,
                  size_t regions, const std::string& stem, Side& side) {
  // The rename is the last condition, so a false result means that no thumbnail was moved and the
  // caller can fall back on WriteSide with the same stem.
  if (thumbnail.empty() || sizes.thumbnail_width <= 0 ||
      std::rename(thumbnail.c_str(), (stem + ".png").c_str()) != 0) {
    return false;
  }
  side.thumbnail = stem + ".png";
  side.sizes = sizes;
  // Brings the sizes to one per region, so that the loop can index them even if the comparison
  // recorded fewer; the added ones have to count as empty, which the area check below sees to.
  side.sizes.crops.resize(regions);
  for (size_t i = 0; i < regions; ++i) {
    const PixelRect& size = side.sizes.crops[i];
    const std::string path = stem + "-r" + std::to_string(i + 1) + ".png";
    // A crop that cannot be renamed is only left out; the thumbnail has already been taken, so the
    // side still counts as made.
    const bool taken = size.width > 0 && size.height > 0 && !crops.empty() &&
                       std::rename(CropPath(crops, i).c_str(), path.c_str()) == 0;
    side.crops.push_back(taken ? path : "");
  }
  return true;
}

// A picture's masks, for the page's script to hatch over its thumbnail.
struct SideMasks {
  // Borrowed from the entry's comparison, which must live until the markup has been built.
  const std::vector<PictureMask>* masks = nullptr;
  // Masks are in pixels of the full picture, while the thumbnail has a size of its own, so the
  // page is given this width beside them.
  int width = 0;  // the picture's
};

// Wraps from the inside out: picture or placeholder text, then masks, then the link to the full
// picture, then the labelled figure. Without a thumbnail there is nothing to lay masks over, but
// the link remains, so the picture can still be opened.
Fragment Thumbnail(const char* label, const std::string& picture, const Side& side,
                   const fs::path& base, const SideMasks& masks = {}) {
  using namespace report_templates;
  Fragment shown =
      side.thumbnail.empty()
          ? Fragment::Text(texts::kReportNoThumbnail)
          : kThumbnailHtml.Fill({{"src", Link(side.thumbnail, base)},
                                 {"width", std::to_string(side.sizes.thumbnail_width)},
                                 {"height", std::to_string(side.sizes.thumbnail_height)}});
  if (!side.thumbnail.empty() && masks.masks != nullptr && !masks.masks->empty()) {
    shown = kMaskedHtml.Fill({{"masks", MaskRecordJson(*masks.masks)},
                              {"width", std::to_string(masks.width)},
                              {"content", std::move(shown)}});
  }
  if (!picture.empty()) {
    shown = kLinkHtml.Fill({{"href", Link(picture, base)}, {"content", std::move(shown)}});
  }
  return kFigureHtml.Fill({{"label", label}, {"picture", std::move(shown)}});
}

// One region's crop members: data-SIDE-crop and data-SIDE-size, when it has
// one, and data-SIDE-masks, the masks over the crop in its own pixels, when
// any lies on it.
Fragment CropData(const char* side_name, const Side& side, size_t index, const fs::path& base,
                  const std::vector<PictureMask>* masks = nullptr) {
  // The list is empty when the side's picture could not be read, and a single entry is empty when
  // that region has no crop; either way the region gets no crop members.
  if (index >= side.crops.size() || side.crops[index].empty()) return {};
  const PixelRect& size = side.sizes.crops[index];
  Fragment crop = report_templates::kRegionCropHtml.Fill(
      {{"side", side_name},
       {"src", Link(side.crops[index], base)},
       {"size", std::to_string(size.width) + "," + std::to_string(size.height)}});
  if (masks == nullptr || masks->empty()) return crop;
  std::vector<PictureMask> moved;
  for (const PictureMask& mask : *masks) {
    // Moves each mask from the picture's pixels to those of the crop by subtracting the crop's
    // corner: a mask at 120,300 on a crop that starts at 100,280 lands at 20,20. The result can be
    // negative or reach past the edge, hence the clipping that follows.
    moved.push_back({mask.x - size.x, mask.y - size.y, mask.width, mask.height});
  }
  moved = ClipMasks(moved, size.width, size.height);
  if (moved.empty()) return crop;
  return Fragment::Join(
      {std::move(crop), report_templates::kRegionMasksHtml.Fill(
                            {{"side", side_name}, {"masks", MaskRecordJson(moved)}})});
}

Fragment PairSection(const ReportEntry& entry, size_t number, const fs::path& files,
                     const fs::path& base) {
  std::string prefix = std::to_string(number);
  // Pads the number to four digits, so that file names sort in page order: 7 gives "0007". The
  // length check keeps the unsigned subtraction from wrapping; 12345 stays as it is.
  prefix.insert(0, prefix.size() < 4 ? 4 - prefix.size() : 0, '0');
  const std::string stem = (files / prefix).string();
  std::vector<PixelRect> before_rects;
  std::vector<PixelRect> after_rects;
  // Both lists take one rectangle per region in the same order, so index i means the same region
  // in the rectangles, in the crops of both sides and in the loop that writes the region items.
  if (entry.comparison) {
    for (const PictureRegion& region : entry.comparison->regions) {
      before_rects.push_back(region.before);
      after_rects.push_back(region.after);
    }
  }
  // The comparison's own excerpts where it made them, else read here.
  const ExcerptPaths& made = entry.excerpts;
  const PictureComparison* compared = entry.comparison ? &*entry.comparison : nullptr;
  Side before;
  if (!compared ||
      !TakeMadeSide(made.before_thumbnail, made.before_crops, compared->before_excerpts,
                    before_rects.size(), stem + "-before", before)) {
    before = WriteSide(entry.pair.before, stem + "-before", before_rects);
  }
  Side after;
  if (!compared || !TakeMadeSide(made.after_thumbnail, made.after_crops, compared->after_excerpts,
                                 after_rects.size(), stem + "-after", after)) {
    after = WriteSide(entry.pair.after, stem + "-after", after_rects);
  }
  Side diff;
  // The diff picture has a thumbnail but no crops, hence the empty prefix and the region count of
  // 0.
  if (!compared || entry.diff.empty() ||
      !TakeMadeSide(made.diff_thumbnail, "", compared->diff_excerpts, 0, stem + "-diff", diff)) {
    diff = WriteSide(entry.diff, stem + "-diff", {});
  }

  using namespace report_templates;
  Fragment error;
  if (!entry.error.empty()) error = kErrorHtml.Fill({{"error", entry.error}});
  Fragment sizes;
  if (entry.comparison) {
    const PictureComparison& c = *entry.comparison;
    sizes = kSizesHtml.Fill(
        {{"sizes",
          FormatText(
              texts::kReportSizes,
              {{"before", std::to_string(c.before_width) + "×" + std::to_string(c.before_height)},
               {"after", std::to_string(c.after_width) + "×" + std::to_string(c.after_height)},
               {"pixels", std::to_string(c.changed_pixels)}})}});
    if (c.masked) {
      sizes = Fragment::Join(
          {std::move(sizes),
           kSizesHtml.Fill({{"sizes", FormatText(texts::kReportMasked,
                                                 {{"masked", std::to_string(c.masked_pixels)},
                                                  {"antialiasing",
                                                   std::to_string(c.antialiasing_pixels)}})}})});
    }
  }
  // Without a comparison the masks stay null, which Thumbnail and CropData take as none to draw.
  const PictureComparison* masked = entry.comparison ? &*entry.comparison : nullptr;
  const SideMasks before_masks =
      masked ? SideMasks{&masked->before_masks, masked->before_width} : SideMasks{};
  const SideMasks after_masks =
      masked ? SideMasks{&masked->after_masks, masked->after_width} : SideMasks{};
  std::vector<Fragment> thumbnails;
  // Goes by the pair's paths, not by the excerpts: a side that exists but could not be read still
  // gets its figure with the placeholder, and a side that does not exist gets none.
  if (!entry.pair.before.empty())
    thumbnails.push_back(
        Thumbnail(texts::kReportBefore, entry.pair.before, before, base, before_masks));
  if (!entry.pair.after.empty())
    thumbnails.push_back(
        Thumbnail(texts::kReportAfter, entry.pair.after, after, base, after_masks));
  if (!entry.diff.empty())
    thumbnails.push_back(Thumbnail(texts::kReportDiff, entry.diff, diff, base));
  Fragment regions;
  if (entry.comparison && !entry.comparison->regions.empty()) {
    std::vector<Fragment> items;
    for (size_t i = 0; i < entry.comparison->regions.size(); ++i) {
      const PictureRegion& region = entry.comparison->regions[i];
      items.push_back(kRegionHtml.Fill(
          {{"kind", RegionKindName(region.kind)},
           {"before", Rect(region.before)},
           {"after", Rect(region.after)},
           {"before_crop", CropData("before", before, i, base, before_masks.masks)},
           {"after_crop", CropData("after", after, i, base, after_masks.masks)},
           {"text", FormatText(texts::kReportRegion,
                               {{"kind", RegionText(region.kind)},
                                {"before", std::to_string(region.before.y)},
                                {"before_rows", std::to_string(region.before.height)},
                                {"after", std::to_string(region.after.y)},
                                {"after_rows", std::to_string(region.after.height)}})}}));
    }
    regions = kRegionsHtml.Fill({{"regions", Fragment::Join(items)}});
  }
  return kPairHtml.Fill({{"status", entry.status},
                         {"name", entry.pair.name},
                         {"status_text", StatusText(entry.status)},
                         {"error", std::move(error)},
                         {"sizes", std::move(sizes)},
                         {"thumbnails", Fragment::Join(thumbnails)},
                         {"regions", std::move(regions)}});
}

}  // namespace

// Replaces the last extension only: "out/run.1.html" gives "out/run.1_files". The command uses
// this function as well to place its excerpts, so both agree on the folder.
std::string ReportFilesFolder(const std::string& report) {
  const fs::path path(report);
  return (path.parent_path() / (path.stem().string() + "_files")).string();
}

void PrepareCompareReport(const std::string& report) {
  const WriteTarget target = ResolveWriteTarget(report);
  if (target.refusal != nullptr) {
    throw Error(FormatText(texts::kCompareCannotWriteReport, {{"file", report}}) + target.refusal);
  }
  const std::string files = ReportFilesFolder(report);
  MakeFolders(files, FormatText(texts::kCompareCannotMakeFolder, {{"folder", files}}));
}

void WriteCompareReport(const std::string& report, const std::vector<ReportEntry>& entries) {
  const std::string files = ReportFilesFolder(report);
  MakeFolders(files, FormatText(texts::kCompareCannotMakeFolder, {{"folder", files}}));
  fs::path base = fs::path(report).parent_path();
  // A bare "report.html" has an empty parent path, which stands for the current folder; Link needs
  // a real folder to start from.
  if (base.empty()) base = ".";

  std::vector<const ReportEntry*> order;
  int counts[6] = {};
  for (const ReportEntry& entry : entries) {
    order.push_back(&entry);
    ++counts[StatusRank(entry.status)];
  }
  // Stable, so that pairs of equal status keep the order in which they were given.
  std::stable_sort(order.begin(), order.end(), [](const ReportEntry* a, const ReportEntry* b) {
    return StatusRank(a->status) < StatusRank(b->status);
  });

  std::vector<Fragment> pairs;
  // The number follows the sorted order, not that of `entries`, so files numbered 0001 belong to
  // the first pair on the page.
  for (size_t i = 0; i < order.size(); ++i)
    pairs.push_back(PairSection(*order[i], i + 1, files, base));
  using namespace report_templates;
  // The script shows a region's two crops in the panel at their own size;
  // the crops are loaded only when asked for.
  const Fragment page = kPageHtml.Fill(
      {{"title", texts::kReportTitle},
       {"style", kReportCss.Fill()},
       {"summary", FormatText(texts::kReportSummary, {{"total", std::to_string(entries.size())},
                                                      {"changed", std::to_string(counts[0])},
                                                      {"failed", std::to_string(counts[1])},
                                                      {"added", std::to_string(counts[2])},
                                                      {"removed", std::to_string(counts[3])},
                                                      {"same", std::to_string(counts[4])}})},
       {"hint", texts::kReportRegionsHint},
       {"close", texts::kReportClose},
       {"before", texts::kReportBefore},
       {"after", texts::kReportAfter},
       {"no_rows", texts::kReportNoRows},
       {"pairs", Fragment::Join(pairs)},
       {"script", kReportJs.Fill()}});
  WriteFileAtomically(report, page.html(),
                      FormatText(texts::kCompareCannotWriteReport, {{"file", report}}));
}

}  // namespace orvantis
