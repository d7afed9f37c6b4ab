#include "compare/picture_compare.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/bounded_queue.h"
#include "base/error.h"
#include "base/texts.h"
#include "compare/diff_picture.h"
#include "compare/picture_excerpts.h"
#include "compare/row_alignment.h"
#include "picture/image_reader.h"

namespace orvantis {

namespace {

// Rows of aligned pairs without a changed pixel that still join the changed
// rows above and below them into one region.
constexpr int kRegionGapRows = 16;

// Brightness and the two colour differences, 0 to 255 and -128 to 127.
void Components(const uint8_t* rgb, int values[3]) {
  const int red = rgb[0];
  const int green = rgb[1];
  const int blue = rgb[2];
  values[0] = (77 * red + 150 * green + 29 * blue) >> 8;
  values[1] = (-43 * red - 85 * green + 128 * blue) >> 8;
  values[2] = (128 * red - 107 * green - 21 * blue) >> 8;
}

// How far around a pixel the edge rule looks: a JPEG spreads an edge's
// colour over two pixels each way (its colour is stored at half size).
constexpr int kEdgeReach = 2;
constexpr int kWindowRows = 2 * kEdgeReach + 1;
// Levels of brightness or colour an edge's pixel may lie outside the range
// of its neighbours in the other picture: the overshoot of a JPEG at
// quality 90 beside a sharp edge.
constexpr int kEdgeMargin = 30;

// A picture's rows decoded ahead on a thread of its own, a few chunks of
// rows at most, so that the pixel pass decodes both pictures on both cores
// while it compares.
class PrefetchedRows {
 public:
  explicit PrefetchedRows(std::unique_ptr<ImageReader> reader)
      : reader_(std::move(reader)),
        row_bytes_(size_t(reader_->width()) * 3),
        chunk_rows_(int(std::max<size_t>(1, kChunkBytes / row_bytes_))),
        thread_([this] { Decode(); }) {}
  ~PrefetchedRows() {
    chunks_.Stop();
    thread_.join();
  }

  int width() const { return reader_->width(); }
  int height() const { return reader_->height(); }
  int rows_read() const { return rows_read_; }

  // The next row, as ImageReader::ReadRow; throws the reader's failure.
  void ReadRow(uint8_t* rgb) {
    if (at_ == int(current_.size() / row_bytes_)) {
      std::optional<std::vector<uint8_t>> next = chunks_.Pop();
      // Only a read past the last row finds the queue closed and empty.
      if (!next) throw Error(texts::kPictureCutShort);
      chunks_.Return(std::exchange(current_, std::move(*next)));
      at_ = 0;
    }
    std::memcpy(rgb, current_.data() + size_t(at_) * row_bytes_, row_bytes_);
    ++at_;
    ++rows_read_;
  }

 private:
  static constexpr size_t kChunkBytes = 1 << 20;
  // Chunks decoded and not yet read through, the one being read included.
  static constexpr size_t kMaxChunks = 5;

  void Decode() {
    try {
      for (int first = 0; first < height(); first += chunk_rows_) {
        std::vector<uint8_t> chunk = chunks_.TakeReturned().value_or(std::vector<uint8_t>());
        const int rows = std::min(chunk_rows_, height() - first);
        chunk.resize(size_t(rows) * row_bytes_);
        for (int i = 0; i < rows; ++i) reader_->ReadRow(chunk.data() + size_t(i) * row_bytes_);
        if (!chunks_.Push(std::move(chunk))) return;  // stopped
      }
      chunks_.Close();
    } catch (...) {
      chunks_.Fail(std::current_exception());
    }
  }

  std::unique_ptr<ImageReader> reader_;
  size_t row_bytes_;
  int chunk_rows_;
  BoundedQueue<std::vector<uint8_t>> chunks_{kMaxChunks};
  // The consumer's side.
  std::vector<uint8_t> current_;
  int at_ = 0;
  int rows_read_ = 0;
  // Last: it starts decoding as soon as it is made.
  std::thread thread_;
};

// The rows of one picture, read in order, keeping the row asked for and
// kEdgeReach neighbours above and below.
class RowWindow {
 public:
  explicit RowWindow(std::unique_ptr<ImageReader> reader)
      : reader_(std::make_unique<PrefetchedRows>(std::move(reader))),
        row_bytes_(size_t(reader_->width()) * 3),
        rows_(row_bytes_ * kWindowRows) {}

  int width() const { return reader_->width(); }
  int height() const { return reader_->height(); }

  // Makes the rows within kEdgeReach of y (those in the picture) readable.
  // `y` never goes back.
  void MoveTo(int y) {
    const int last = std::min(y + kEdgeReach, height() - 1);
    while (reader_->rows_read() <= last) {
      const int next = reader_->rows_read();
      reader_->ReadRow(Slot(next));
    }
  }

  const uint8_t* Row(int y) const { return rows_.data() + size_t(y % kWindowRows) * row_bytes_; }

  // Whether `pixel` could be one of the soft pixels of an edge among the
  // pixels within kEdgeReach of (x, y): its brightness within theirs,
  // widened by `margin`, and its colour within theirs, widened by half of
  // it (a JPEG stores colour at half size, so a thin stroke's colour
  // spreads and fades); and they are an edge, their brightness more than
  // `margin` apart.
  bool OnEdge(int x, int y, int columns, const uint8_t* pixel, int margin) const {
    int low[3] = {INT_MAX, INT_MAX, INT_MAX};
    int high[3] = {INT_MIN, INT_MIN, INT_MIN};
    for (int row = std::max(0, y - kEdgeReach); row <= std::min(height() - 1, y + kEdgeReach);
         ++row) {
      const uint8_t* at = Row(row);
      for (int column = std::max(0, x - kEdgeReach);
           column <= std::min(columns - 1, x + kEdgeReach); ++column) {
        int values[3];
        Components(at + 3 * column, values);
        for (int c = 0; c < 3; ++c) {
          low[c] = std::min(low[c], values[c]);
          high[c] = std::max(high[c], values[c]);
        }
      }
    }
    if (high[0] - low[0] <= margin) return false;
    int values[3];
    Components(pixel, values);
    if (values[0] + margin < low[0] || values[0] > high[0] + margin) return false;
    for (int c = 1; c < 3; ++c) {
      // Up to twice as far from grey, too: a stroke's colour may have
      // faded to half in the other picture.
      const int lowest = std::min(low[c] - margin / 2, 2 * low[c]);
      const int highest = std::max(high[c] + margin / 2, 2 * high[c]);
      if (values[c] < lowest || values[c] > highest) return false;
    }
    return true;
  }

 private:
  uint8_t* Slot(int y) { return rows_.data() + size_t(y % kWindowRows) * row_bytes_; }

  std::unique_ptr<PrefetchedRows> reader_;
  size_t row_bytes_;
  std::vector<uint8_t> rows_;
};

// Sets `columns[x]` (width bytes) for each pixel of row `y` inside one of
// `masks`.
void MarkMasked(const std::vector<PictureMask>& masks, int y, int width, uint8_t* columns) {
  for (const PictureMask& mask : masks) {
    if (y < mask.y || y - mask.y >= mask.height) continue;
    const int right = int(std::min<int64_t>(int64_t(mask.x) + mask.width, width));
    if (mask.x < right) std::fill(columns + mask.x, columns + right, uint8_t(1));
  }
}

// Reads every row of `reader` into signatures over its first `width`
// columns, and into `thumbnail` when there is one. The cells of the
// signatures see the pixels in `masks` as black, so a masked clock does not
// keep its rows from being aligned.
void Summarise(ImageReader& reader, RowSignatures& signatures, ThumbnailMaker* thumbnail,
               const std::vector<PictureMask>& masks) {
  std::vector<uint8_t> row(size_t(reader.width()) * 3);
  std::vector<uint8_t> blanked;
  std::vector<uint8_t> masked;
  if (!masks.empty()) masked.resize(size_t(reader.width()));
  for (int y = 0; y < reader.height(); ++y) {
    reader.ReadRow(row.data());
    if (masks.empty()) {
      signatures.Add(row.data());
    } else {
      blanked = row;
      std::fill(masked.begin(), masked.end(), uint8_t(0));
      MarkMasked(masks, y, reader.width(), masked.data());
      for (size_t x = 0; x < masked.size(); ++x) {
        if (masked[x]) std::fill_n(blanked.begin() + std::ptrdiff_t(3 * x), 3, uint8_t(0));
      }
      signatures.Add(row.data(), blanked.data());
    }
    if (thumbnail) thumbnail->AddRow(y, row.data());
  }
}

// The changed rows being gathered into one region, in aligned pairs.
struct ChangedRows {
  bool open = false;
  int before_first = 0;
  int before_last = 0;
  int after_first = 0;
  int after_last = 0;
  int left = 0;
  int right = 0;

  void Add(int before_row, int after_row, int changed_left, int changed_right) {
    if (!open) {
      open = true;
      before_first = before_row;
      after_first = after_row;
      left = changed_left;
      right = changed_right;
    }
    before_last = before_row;
    after_last = after_row;
    left = std::min(left, changed_left);
    right = std::max(right, changed_right);
  }

  void Close(std::vector<PictureRegion>& regions) {
    if (!open) return;
    regions.push_back({PictureRegion::kChanged,
                       {left, before_first, right - left + 1, before_last - before_first + 1},
                       {left, after_first, right - left + 1, after_last - after_first + 1}});
    open = false;
  }
};

// The second pass: the aligned rows compared pixel by pixel, the regions
// gathered, and the diff picture, the side-by-side picture and the regions'
// crops made as the rows go by.
class PixelPass {
 public:
  PixelPass(const std::string& before, const std::string& after, const CompareSettings& settings,
            PictureComparison& result)
      : before_masks_(result.before_masks),
        after_masks_(result.after_masks),
        masking_(!before_masks_.empty() || !after_masks_.empty()),
        before_(OpenImageReader(before)),
        after_(OpenImageReader(after)),
        settings_(settings),
        result_(result),
        columns_(std::min(before_.width(), after_.width())),
        threshold_squared_(settings.threshold * settings.threshold),
        margin_(std::max(kEdgeMargin, int(std::lround(settings.threshold)))),
        changed_(size_t(after_.width()), 0),
        masked_(masking_ ? size_t(std::max(before_.width(), after_.width())) : 0, 0),
        crops_(!settings.excerpts.before_crops.empty() || !settings.excerpts.after_crops.empty()) {}

  // The crops written so far, for removing them when the pass fails.
  const std::vector<std::string>& written() const { return written_; }

  void Run(const std::vector<RowRun>& runs, const RowSignatures& before_rows,
           const RowSignatures& after_rows) {
    const bool same_width = before_.width() == after_.width();
    if (!settings_.diff_path.empty()) {
      std::vector<RemovedMark> marks;
      for (const RowRun& run : runs) {
        if (run.kind == RowRun::kRemoved) marks.push_back({run.after_row, run.count});
      }
      diff_ = std::make_unique<DiffPicture>(settings_.diff_path, after_.width(), after_.height(),
                                            std::move(marks), settings_.excerpts.diff_thumbnail);
    }
    if (!settings_.side_by_side_path.empty()) {
      int rows = 0;
      for (const RowRun& run : runs) rows += run.count;
      sides_ = std::make_unique<SideBySidePicture>(settings_.side_by_side_path, before_.width(),
                                                   after_.width(), rows);
    }
    int quiet_rows = 0;  // aligned pairs since the last changed one
    for (const RowRun& run : runs) {
      if (run.kind == RowRun::kInserted || run.kind == RowRun::kRemoved) {
        CloseRegion();
        quiet_rows = 0;
        const bool inserted = run.kind == RowRun::kInserted;
        RowWindow& rows = inserted ? after_ : before_;
        const int first = inserted ? run.after_row : run.before_row;
        // The rows' own picture's masks; rows wholly masked make no region.
        const std::vector<PictureMask>& masks = inserted ? after_masks_ : before_masks_;
        const uint64_t pixels = uint64_t(rows.width()) * uint64_t(run.count);
        uint64_t masked = 0;
        for (int i = 0; i < run.count && !masks.empty(); ++i) {
          const uint8_t* columns = MaskedRow(masks, first + i, rows.width());
          masked += uint64_t(std::count(columns, columns + rows.width(), uint8_t(1)));
        }
        result_.masked_pixels += masked;
        result_.changed_pixels += pixels - masked;
        const bool makes_region = masked < pixels;
        if (makes_region) {
          result_.regions.push_back({inserted ? PictureRegion::kInserted : PictureRegion::kRemoved,
                                     {0, run.before_row, before_.width(), inserted ? 0 : run.count},
                                     {0, run.after_row, after_.width(), inserted ? run.count : 0}});
        }
        std::optional<RowCrop> crop;
        if (crops_ && makes_region) crop.emplace(rows.width());
        if ((inserted && diff_) || sides_ || crop) {
          for (int i = 0; i < run.count; ++i) {
            rows.MoveTo(first + i);
            const uint8_t* row = rows.Row(first + i);
            if (inserted && diff_) {
              diff_->AddRow(row, nullptr, true,
                            masks.empty() ? nullptr : MaskedRow(masks, first + i, rows.width()));
            }
            if (sides_) sides_->AddRow(inserted ? nullptr : row, inserted ? row : nullptr);
            if (crop) crop->Add(row);
          }
        }
        if (crop) {
          const PictureRegion& region = result_.regions.back();
          SaveCrop(true, inserted ? nullptr : &*crop, region.before);
          SaveCrop(false, inserted ? &*crop : nullptr, region.after);
        }
        continue;
      }
      for (int i = 0; i < run.count; ++i) {
        const int b = run.before_row + i;
        const int a = run.after_row + i;
        before_.MoveTo(b);
        after_.MoveTo(a);
        int left = -1;
        int right = -1;
        if (masking_) {
          // Each row keeps its own picture's masks.
          std::fill(masked_.begin(), masked_.end(), uint8_t(0));
          MarkMasked(after_masks_, a, after_.width(), masked_.data());
          MarkMasked(before_masks_, b, columns_, masked_.data());
        }
        if (!(same_width && before_rows.Same(b, after_rows, a))) ComparePair(b, a, left, right);
        if (left >= 0) {
          if (!open_.open && crops_) {
            before_crop_.emplace(before_.width());
            after_crop_.emplace(after_.width());
          }
          open_.Add(b, a, left, right);
          quiet_rows = 0;
        } else if (open_.open && ++quiet_rows > kRegionGapRows) {
          CloseRegion();
        }
        if (open_.open && crops_) {
          before_crop_->Add(before_.Row(b));
          after_crop_->Add(after_.Row(a));
        }
        if (diff_) {
          diff_->AddRow(after_.Row(a), left >= 0 ? changed_.data() : nullptr, false,
                        masking_ ? masked_.data() : nullptr);
        }
        if (sides_) sides_->AddRow(before_.Row(b), after_.Row(a));
      }
    }
    CloseRegion();
    // No diff or side-by-side picture for pictures found the same after all.
    if (!result_.same()) {
      if (diff_) result_.diff_excerpts = diff_->Finish();
      if (sides_) sides_->Finish();
    }
  }

 private:
  // Closes the changed region being gathered, and writes its crops.
  void CloseRegion() {
    if (!open_.open) return;
    open_.Close(result_.regions);
    if (!crops_) return;
    const PictureRegion& region = result_.regions.back();
    SaveCrop(true, &*before_crop_, region.before);
    SaveCrop(false, &*after_crop_, region.after);
    before_crop_.reset();
    after_crop_.reset();
  }

  // Writes the crop of the last region on one side, whose rows `crop`
  // holds from the rectangle's top (null for a side without rows).
  void SaveCrop(bool before, const RowCrop* crop, const PixelRect& rect) {
    const std::string& prefix =
        before ? settings_.excerpts.before_crops : settings_.excerpts.after_crops;
    ExcerptSizes& sizes = before ? result_.before_excerpts : result_.after_excerpts;
    if (prefix.empty() || crop == nullptr || rect.width <= 0 || rect.height <= 0) {
      sizes.crops.push_back({});
      return;
    }
    const std::string path = CropPath(prefix, result_.regions.size() - 1);
    written_.push_back(path);
    try {
      const int rows = crop->Save(path, rect.x, rect.width, rect.height);
      sizes.crops.push_back({rect.x, rect.y, rect.width, rows});
    } catch (const Error&) {
      // A crop that cannot be written is left out, not the comparison.
      sizes.crops.push_back({});
    }
  }

  // Compares row b of BEFORE with row a of AFTER; the changed columns'
  // bounds go to left and right (-1 when none), the columns to changed_.
  void ComparePair(int b, int a, int& left, int& right) {
    const uint8_t* before_row = before_.Row(b);
    const uint8_t* after_row = after_.Row(a);
    for (int x = 0; x < columns_; ++x) {
      const uint8_t* p = before_row + 3 * x;
      const uint8_t* q = after_row + 3 * x;
      bool changed = false;
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
        const double distance = PixelDistance(p, q);
        changed = distance * distance > threshold_squared_;
        if (changed && masking_ && masked_[size_t(x)]) {
          changed = false;
          ++result_.masked_pixels;
        } else if (changed && !settings_.include_antialiasing && EdgeNoise(x, b, a, p, q)) {
          changed = false;
          ++result_.antialiasing_pixels;
        }
      }
      changed_[size_t(x)] = changed;
      if (changed) {
        if (left < 0) left = x;
        right = x;
        ++result_.changed_pixels;
      }
    }
  }

  // A pixel on an edge in both pictures whose colour the other picture
  // also has right beside it: an edge drawn a little differently, not a
  // change.
  bool EdgeNoise(int x, int b, int a, const uint8_t* p, const uint8_t* q) const {
    return after_.OnEdge(x, a, columns_, p, margin_) && before_.OnEdge(x, b, columns_, q, margin_);
  }

  // The masked columns of row `y` of a picture `width` wide with `masks`,
  // in a buffer of the pass, valid until the next call.
  const uint8_t* MaskedRow(const std::vector<PictureMask>& masks, int y, int width) {
    row_masked_.assign(size_t(width), 0);
    MarkMasked(masks, y, width, row_masked_.data());
    return row_masked_.data();
  }

  const std::vector<PictureMask>& before_masks_;
  const std::vector<PictureMask>& after_masks_;
  bool masking_;
  RowWindow before_;
  RowWindow after_;
  const CompareSettings& settings_;
  PictureComparison& result_;
  int columns_;
  double threshold_squared_;
  int margin_;
  std::vector<uint8_t> changed_;
  // The pair's masked columns (after's width), when masking_.
  std::vector<uint8_t> masked_;
  std::vector<uint8_t> row_masked_;
  std::unique_ptr<DiffPicture> diff_;
  std::unique_ptr<SideBySidePicture> sides_;
  ChangedRows open_;
  bool crops_;
  // The open region's rows, from its first, while crops are made.
  std::optional<RowCrop> before_crop_;
  std::optional<RowCrop> after_crop_;
  std::vector<std::string> written_;
};

}  // namespace

const char* RegionKindName(PictureRegion::Kind kind) {
  switch (kind) {
    case PictureRegion::kChanged:
      return "changed";
    case PictureRegion::kInserted:
      return "inserted";
    case PictureRegion::kRemoved:
      return "removed";
  }
  return "";
}

std::string CropPath(const std::string& crops, size_t index) {
  return crops + std::to_string(index + 1) + ".png";
}

double PixelDistance(const uint8_t* a, const uint8_t* b) {
  const double red = double(a[0]) - double(b[0]);
  const double green = double(a[1]) - double(b[1]);
  const double blue = double(a[2]) - double(b[2]);
  const double brightness = 0.299 * red + 0.587 * green + 0.114 * blue;
  const double blue_difference = 0.564 * (blue - brightness);
  const double red_difference = 0.713 * (red - brightness);
  return std::sqrt(brightness * brightness +
                   0.5 * (blue_difference * blue_difference + red_difference * red_difference));
}

PictureComparison ComparePictures(const std::string& before, const std::string& after,
                                  const CompareSettings& settings) {
  PictureComparison result;
  std::unique_ptr<ImageReader> before_reader = OpenImageReader(before);
  std::unique_ptr<ImageReader> after_reader = OpenImageReader(after);
  result.before_width = before_reader->width();
  result.before_height = before_reader->height();
  result.after_width = after_reader->width();
  result.after_height = after_reader->height();
  const int columns = std::min(result.before_width, result.after_width);
  result.before_masks = before_reader->masks();
  result.after_masks = after_reader->masks();
  for (const auto& [masks, width, height] :
       {std::tuple{&result.before_masks, result.before_width, result.before_height},
        {&result.after_masks, result.after_width, result.after_height}}) {
    const std::vector<PictureMask> given = ClipMasks(settings.masks, width, height);
    masks->insert(masks->end(), given.begin(), given.end());
  }
  result.masked =
      !settings.masks.empty() || !result.before_masks.empty() || !result.after_masks.empty();

  // The two pictures are read and summarised side by side.
  RowSignatures before_rows(columns);
  RowSignatures after_rows(columns);
  // Thumbnails are made as the rows are summarised, so an identical pair
  // still needs one reading only.
  std::optional<ThumbnailMaker> before_thumbnail;
  std::optional<ThumbnailMaker> after_thumbnail;
  if (!settings.excerpts.before_thumbnail.empty())
    before_thumbnail.emplace(result.before_width, result.before_height);
  if (!settings.excerpts.after_thumbnail.empty())
    after_thumbnail.emplace(result.after_width, result.after_height);
  std::exception_ptr after_failure;
  std::thread after_thread([&] {
    try {
      Summarise(*after_reader, after_rows, after_thumbnail ? &*after_thumbnail : nullptr,
                result.after_masks);
    } catch (...) {
      after_failure = std::current_exception();
    }
  });
  std::exception_ptr before_failure;
  try {
    Summarise(*before_reader, before_rows, before_thumbnail ? &*before_thumbnail : nullptr,
              result.before_masks);
  } catch (...) {
    before_failure = std::current_exception();
  }
  after_thread.join();
  if (before_failure) std::rethrow_exception(before_failure);
  if (after_failure) std::rethrow_exception(after_failure);
  before_reader.reset();
  after_reader.reset();
  for (const auto& [thumbnail, path, sizes] :
       {std::tuple{&before_thumbnail, &settings.excerpts.before_thumbnail, &result.before_excerpts},
        {&after_thumbnail, &settings.excerpts.after_thumbnail, &result.after_excerpts}}) {
    if (!*thumbnail) continue;
    try {
      (*thumbnail)->Save(*path);
      sizes->thumbnail_width = (*thumbnail)->width();
      sizes->thumbnail_height = (*thumbnail)->height();
    } catch (const Error&) {
      // A thumbnail that cannot be written is left out, not the comparison.
    }
  }

  const std::vector<RowRun> runs = AlignRows(before_rows, after_rows);
  // Pictures whose rows are all the same need no second reading.
  const bool all_same =
      !result.width_changed() && std::all_of(runs.begin(), runs.end(), [&](const RowRun& run) {
        if (run.kind != RowRun::kMatched) return false;
        for (int i = 0; i < run.count; ++i) {
          if (!before_rows.Same(run.before_row + i, after_rows, run.after_row + i)) return false;
        }
        return true;
      });
  if (all_same) return result;
  std::optional<PixelPass> pass;
  try {
    pass.emplace(before, after, settings, result);
    pass->Run(runs, before_rows, after_rows);
  } catch (...) {
    // A comparison that fails leaves no excerpts of its own behind.
    for (const std::string* path :
         {&settings.excerpts.before_thumbnail, &settings.excerpts.after_thumbnail}) {
      if (!path->empty()) std::remove(path->c_str());
    }
    if (pass) {
      for (const std::string& path : pass->written()) std::remove(path.c_str());
    }
    throw;
  }
  return result;
}

}  // namespace orvantis
