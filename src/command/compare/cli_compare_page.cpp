#include "command/compare/cli_compare_page.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/glib_string.h"
#include "base/text_format.h"
#include "base/texts.h"
#include "compare/picture_excerpts.h"

namespace orvantis {

namespace {

namespace fs = std::filesystem;

// The order of the page: what needs a look first.
int StatusRank(const std::string& status) {
  for (int rank = 0; const char* name : {"changed", "failed", "added", "removed", "same"}) {
    if (status == name) return rank;
    ++rank;
  }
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
  return texts::kReportRegionChanged;
}

// Text for the page: made valid UTF-8, then escaped for HTML, quotes too.
std::string Html(const std::string& text) {
  g_autofree gchar* valid = g_utf8_make_valid(text.c_str(), gssize(text.size()));
  return TakeGlibString(g_markup_escape_text(valid, -1));
}

// A relative address of `path` from the folder `base`, each byte outside
// the unreserved ones percent-encoded, escaped for an attribute.
std::string Link(const fs::path& path, const fs::path& base) {
  const fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(
      fs::absolute(base).lexically_normal());
  const std::string text = relative.empty() ? path.string() : relative.generic_string();
  return Html(TakeGlibString(g_uri_escape_string(text.c_str(), "/", FALSE)));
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
    const PixelRect& size = side.sizes.crops[i];
    side.crops.push_back(size.width > 0 && size.height > 0 ? crops[i].path : "");
  }
  return side;
}

// The small pictures a comparison made of one side, renamed to the page's
// names; false, leaving `side` alone, when it made no thumbnail.
bool TakeMadeSide(const std::string& thumbnail, const std::string& crops, const ExcerptSizes& sizes,
                  size_t regions, const std::string& stem, Side& side) {
  if (thumbnail.empty() || sizes.thumbnail_width <= 0 ||
      std::rename(thumbnail.c_str(), (stem + ".png").c_str()) != 0) {
    return false;
  }
  side.thumbnail = stem + ".png";
  side.sizes = sizes;
  side.sizes.crops.resize(regions);
  for (size_t i = 0; i < regions; ++i) {
    const PixelRect& size = side.sizes.crops[i];
    const std::string path = stem + "-r" + std::to_string(i + 1) + ".png";
    const bool taken = size.width > 0 && size.height > 0 && !crops.empty() &&
                       std::rename(CropPath(crops, i).c_str(), path.c_str()) == 0;
    side.crops.push_back(taken ? path : "");
  }
  return true;
}

std::string Thumbnail(const char* label, const std::string& picture, const Side& side,
                      const fs::path& base) {
  std::string html = "<figure><figcaption>" + std::string(label) + "</figcaption>";
  const bool linked = !picture.empty();
  if (linked) html += "<a href=\"" + Link(picture, base) + "\">";
  if (side.thumbnail.empty()) {
    html += texts::kReportNoThumbnail;
  } else {
    html += "<img class=\"thumb\" loading=\"lazy\" alt=\"\" src=\"" + Link(side.thumbnail, base) +
            "\" width=\"" + std::to_string(side.sizes.thumbnail_width) + "\" height=\"" +
            std::to_string(side.sizes.thumbnail_height) + "\">";
  }
  if (linked) html += "</a>";
  return html + "</figure>";
}

// One region's crop members: data-SIDE-crop and data-SIDE-size, when it has one.
std::string CropData(const char* side_name, const Side& side, size_t index, const fs::path& base) {
  if (index >= side.crops.size() || side.crops[index].empty()) return "";
  const PixelRect& size = side.sizes.crops[index];
  return std::string(" data-") + side_name + "-crop=\"" + Link(side.crops[index], base) +
         "\" data-" + side_name + "-size=\"" + std::to_string(size.width) + "," +
         std::to_string(size.height) + "\"";
}

std::string PairSection(const ReportEntry& entry, size_t number, const fs::path& files,
                        const fs::path& base) {
  std::string prefix = std::to_string(number);
  prefix.insert(0, prefix.size() < 4 ? 4 - prefix.size() : 0, '0');
  const std::string stem = (files / prefix).string();
  std::vector<PixelRect> before_rects;
  std::vector<PixelRect> after_rects;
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
  if (!compared || entry.diff.empty() ||
      !TakeMadeSide(made.diff_thumbnail, "", compared->diff_excerpts, 0, stem + "-diff", diff)) {
    diff = WriteSide(entry.diff, stem + "-diff", {});
  }

  std::string html = "<section class=\"pair " + Html(entry.status) + "\" data-status=\"" +
                     Html(entry.status) + "\" data-name=\"" + Html(entry.pair.name) + "\"><h2>" +
                     Html(entry.pair.name) + " <span class=\"status\">" + StatusText(entry.status) +
                     "</span></h2>";
  if (!entry.error.empty()) html += "<p class=\"error\">" + Html(entry.error) + "</p>";
  if (entry.comparison) {
    const PictureComparison& c = *entry.comparison;
    html += "<p>" +
            FormatText(
                texts::kReportSizes,
                {{"before", std::to_string(c.before_width) + "×" + std::to_string(c.before_height)},
                 {"after", std::to_string(c.after_width) + "×" + std::to_string(c.after_height)},
                 {"pixels", std::to_string(c.changed_pixels)}}) +
            "</p>";
  }
  html += "<div class=\"thumbs\">";
  if (!entry.pair.before.empty())
    html += Thumbnail(texts::kReportBefore, entry.pair.before, before, base);
  if (!entry.pair.after.empty())
    html += Thumbnail(texts::kReportAfter, entry.pair.after, after, base);
  if (!entry.diff.empty()) html += Thumbnail(texts::kReportDiff, entry.diff, diff, base);
  html += "</div>";
  if (entry.comparison && !entry.comparison->regions.empty()) {
    html += "<ol class=\"regions\">";
    for (size_t i = 0; i < entry.comparison->regions.size(); ++i) {
      const PictureRegion& region = entry.comparison->regions[i];
      const std::string text =
          FormatText(texts::kReportRegion, {{"kind", RegionText(region.kind)},
                                            {"before", std::to_string(region.before.y)},
                                            {"before_rows", std::to_string(region.before.height)},
                                            {"after", std::to_string(region.after.y)},
                                            {"after_rows", std::to_string(region.after.height)}});
      html += "<li><a href=\"#\" class=\"region\" data-kind=\"" +
              std::string(RegionKindName(region.kind)) + "\" data-before=\"" + Rect(region.before) +
              "\" data-after=\"" + Rect(region.after) + "\"" + CropData("before", before, i, base) +
              CropData("after", after, i, base) + ">" + Html(text) + "</a></li>";
    }
    html += "</ol>";
  }
  return html + "</section>\n";
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:16px;background:#f4f4f4;color:#222}"
    ".pair{background:#fff;border-left:6px solid #aaa;margin:12px 0;padding:8px 12px}"
    ".pair.changed{border-color:#d22}.pair.failed{border-color:#a0a}"
    ".pair.added{border-color:#2a2}.pair.removed{border-color:#e80}"
    "h2{font-size:16px;margin:4px 0;word-break:break-all}.status{font-weight:normal;color:#666}"
    ".error{color:#a00}.thumbs{display:flex;gap:12px;align-items:flex-start}"
    "figure{margin:0}figcaption{font-size:12px;color:#666}"
    ".thumb{border:1px solid #ccc;display:block}"
    ".regions{font-size:13px}.region{color:#05c}"
    "#panel{position:fixed;inset:0;overflow:auto;background:rgba(20,20,20,.92);color:#fff;"
    "padding:12px;z-index:10}#panel[hidden]{display:none}"
    "#panel .crops{display:flex;gap:16px;align-items:flex-start}"
    "#panel img{max-width:none;display:block;background:#fff}#panel img[hidden]{display:none}";

// Shows a region's two crops in the panel at their own size; the crops
// are loaded only when asked for.
constexpr const char* kScript =
    "function showRegion(r){"
    "document.getElementById('panel-title').textContent=r.textContent;"
    "['before','after'].forEach(function(side){"
    "var img=document.getElementById('crop-'+side),none=document.getElementById('none-'+side),"
    "src=r.dataset[side+'Crop'];"
    "if(src){var s=r.dataset[side+'Size'].split(',');img.width=+s[0];img.height=+s[1];"
    "img.src=src;img.hidden=false;none.hidden=true;}"
    "else{img.removeAttribute('src');img.hidden=true;none.hidden=false;}});"
    "var p=document.getElementById('panel');p.hidden=false;p.scrollTop=0;}"
    "document.addEventListener('click',function(e){"
    "var r=e.target.closest('.region');if(r){e.preventDefault();showRegion(r);return;}"
    "if(e.target.id==='close')document.getElementById('panel').hidden=true;});"
    "document.addEventListener('keydown',function(e){"
    "if(e.key==='Escape')document.getElementById('panel').hidden=true;});";

std::string CropFigure(const char* side, const char* label) {
  return std::string("<figure><figcaption>") + label + "</figcaption><img id=\"crop-" + side +
         "\" alt=\"\" hidden><p id=\"none-" + side + "\" hidden>" + texts::kReportNoRows +
         "</p></figure>";
}

}  // namespace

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
  if (base.empty()) base = ".";

  std::vector<const ReportEntry*> order;
  int counts[6] = {};
  for (const ReportEntry& entry : entries) {
    order.push_back(&entry);
    ++counts[StatusRank(entry.status)];
  }
  std::stable_sort(order.begin(), order.end(), [](const ReportEntry* a, const ReportEntry* b) {
    return StatusRank(a->status) < StatusRank(b->status);
  });

  std::string html = std::string(
                         "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                         "<title>") +
                     texts::kReportTitle + "</title><style>" + kStyle +
                     "</style></head><body><h1>" + texts::kReportTitle + "</h1><p id=\"summary\">" +
                     FormatText(texts::kReportSummary, {{"total", std::to_string(entries.size())},
                                                        {"changed", std::to_string(counts[0])},
                                                        {"failed", std::to_string(counts[1])},
                                                        {"added", std::to_string(counts[2])},
                                                        {"removed", std::to_string(counts[3])},
                                                        {"same", std::to_string(counts[4])}}) +
                     "</p><p>" + texts::kReportRegionsHint + "</p>\n";
  html += std::string("<div id=\"panel\" hidden><button id=\"close\">") + texts::kReportClose +
          "</button><p id=\"panel-title\"></p><div class=\"crops\">" +
          CropFigure("before", texts::kReportBefore) + CropFigure("after", texts::kReportAfter) +
          "</div></div>\n";
  for (size_t i = 0; i < order.size(); ++i) html += PairSection(*order[i], i + 1, files, base);
  html += std::string("<script>") + kScript + "</script></body></html>\n";
  WriteFileAtomically(report, html,
                      FormatText(texts::kCompareCannotWriteReport, {{"file", report}}));
}

}  // namespace orvantis
