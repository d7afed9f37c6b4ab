// Pictures whose headers promise more than they hold: each is refused for
// what it is, quickly, without the reader first asking for the memory the
// header promises. The readers run in a child process whose address space is
// held to what it uses plus a margin, so an allocation for the promised size
// fails there and shows as another reason than the one expected.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// clang-format off: stdio before the decoder's header, which uses FILE.
#include <jpeglib.h>

#include <cstdio>
// clang-format on

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/texts.h"
#include "picture/image_reader.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// The part of a message before its first placeholder.
std::string Lead(const char* text) {
  const std::string whole = text;
  return whole.substr(0, whole.find('{'));
}

void PutBig32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(value >> shift));
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char byte : bytes) {
    crc ^= uint8_t(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBig32(png, uint32_t(data.size()));
  const std::string body = type + data;
  png += body;
  PutBig32(png, Crc32(body));
}

// A PNG of the given size whose one data chunk holds a few bytes.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutBig32(header, width);
  PutBig32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, not interlaced
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", std::string("\x78\x01\x01\x00\x00", 5));
  PutChunk(png, "IEND", "");
  return png;
}

// A 64 x 64 JPEG, baseline or progressive, whose frame header then says
// `side` x `side`.
std::string JpegClaiming(int side, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 64;
  info.image_height = 64;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::array<uint8_t, 64 * 3> row{};
  for (int y = 0; y < 64; ++y) {
    for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 7 + y * 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  // The frame header: FF C0 (or C2), length, precision, height, width.
  const size_t frame = bytes.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
  if (frame != std::string::npos) {
    for (size_t at : {frame + 5, frame + 7}) {
      bytes[at] = char(side >> 8);
      bytes[at + 1] = char(side & 0xFF);
    }
  }
  return bytes;
}

// A 24-bit BMP header of the given size with no rows after it.
std::string BmpHeaderOnly(int32_t width, int32_t height) {
  std::string bytes = "BM";
  const auto put32 = [&](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(value >> shift));
  };
  put32(54);
  put32(0);
  put32(54);
  put32(40);
  put32(uint32_t(width));
  put32(uint32_t(height));
  bytes += std::string("\x01\x00\x18\x00", 4);
  for (int i = 0; i < 6; ++i) put32(0);
  return bytes;
}

uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) << 10;
  }
  return 0;
}

// Opens `path` and reads every row in a child process allowed `margin`
// bytes of address space beyond what it has; the error's text, or
// "read" when the whole picture was read.
std::string ReadInLimitedChild(const std::string& path, uint64_t margin) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const rlimit limit{AddressSpaceInUse() + margin, AddressSpaceInUse() + margin};
    setrlimit(RLIMIT_AS, &limit);
    std::string outcome = "read";
    try {
      std::unique_ptr<ImageReader> reader = OpenImageReader(path);
      std::vector<uint8_t> row(size_t(reader->width()) * 3);
      for (int y = 0; y < reader->height(); ++y) reader->ReadRow(row.data());
    } catch (const Error& error) {
      outcome = error.what();
    } catch (const std::bad_alloc&) {
      outcome = "out of memory";
    }
    const ssize_t written = write(pipe_ends[1], outcome.data(), outcome.size());
    _exit(written == ssize_t(outcome.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string outcome;
  char buffer[512];
  ssize_t got;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) outcome.append(buffer, size_t(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
  return outcome;
}

TEST(HostilePicture, RefusedForWhatItIsWithoutTheMemoryItPromises) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"png-2147483647-square.png", PngHeaderOnly(0x7FFFFFFF, 0x7FFFFFFF),
       Lead(texts::kPictureTooWide)},
      {"png-widest-and-endless.png", PngHeaderOnly(1 << 20, 0x7FFFFFFF), texts::kBadPictureData},
      {"progressive-65000-square.jpg", JpegClaiming(65000, true),
       Lead(texts::kJpegTooLargeForRows)},
      {"baseline-65000-square-64-of-data.jpg", JpegClaiming(65000, false), texts::kPictureCutShort},
      {"bmp-too-wide.bmp", BmpHeaderOnly((1 << 20) + 1, 10), Lead(texts::kPictureTooWide)},
      {"bmp-endless.bmp", BmpHeaderOnly(1 << 20, -0x7FFFFFFF), texts::kPictureCutShort},
  };
  // The readers' own needs (a few rows of the widest picture, the
  // decoders' tables) fit easily; any of the promised sizes does not.
  constexpr uint64_t kMargin = uint64_t(256) << 20;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = dir.File(test.name);
    WriteBytes(path, test.bytes);
    const std::string outcome = ReadInLimitedChild(path, kMargin);
    EXPECT_NE(outcome.find(path), std::string::npos) << outcome;
    EXPECT_NE(outcome.find(test.reason), std::string::npos) << outcome;
  }
}

// A FIFO or a folder where a picture should be is refused at once: opening
// a FIFO for reading would wait for a writer for ever.
TEST(HostilePicture, ReadsOnlyRegularFiles) {
  TempDir dir;
  const std::string fifo = dir.File("picture.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, dir.path()}) {
    SCOPED_TRACE(path);
    try {
      OpenImageReader(path);
      ADD_FAILURE() << "opened";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace orvantis
