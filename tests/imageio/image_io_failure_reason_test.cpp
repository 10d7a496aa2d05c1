// A load or save that fails says why: the I/O object offers the reason of its most recent
// operation, taken from the reader, the writer or the object itself, and writes it to the
// log. A damaged file's reason names the fault, not only the format.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imageio/io/image_io.h"
#include "platform/core/stream.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes a fresh 24 x 16 picture with the given save method and returns the bytes, so each case
// damages a copy of its own. The size matters to the table below: offsets and row counts such as
// 72 bytes per BMP row rest on it. A failed save is recorded, but the bytes written so far are
// still returned.
Bytes Saved(void (TPxImageIO::*save)(TStream&)) {
  TPxImageIO io;
  iotest::FillPicture(*io.PxBitmap(), 24, 16);
  TMemoryStream stream;
  (io.*save)(stream);
  EXPECT_FALSE(io.Aborting());
  return stream.Release();
}

// Offset of the first occurrence of a byte pattern. A miss records a test failure and gives
// bytes.size(). Patterns passed as plain literals end at their first zero byte, so a marker that
// contains one cannot be searched for this way.
size_t Find(const Bytes& bytes, std::string_view what) {
  const Bytes pattern(what.begin(), what.end());
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, bytes.end()) << what;
  return size_t(at - bytes.begin());
}

// A PNG chunk's checksum made right again after its data was changed.
void FixPngCrc(Bytes& png, size_t type_at) {
  // type_at is the offset of the chunk's four-letter type, as Find returns it, not of the chunk
  // itself. The data length stands in the four bytes before it, high byte first.
  const uint32_t length = uint32_t(png[type_at - 4]) << 24 | uint32_t(png[type_at - 3]) << 16 |
                          uint32_t(png[type_at - 2]) << 8 | png[type_at - 1];
  // The checksum covers the type and the data but not the length field, hence length + 4 bytes
  // starting at the type.
  const uint32_t crc = uint32_t(crc32(0, png.data() + type_at, uInt(length + 4)));
  const size_t at = type_at + 4 + length;
  // Stored high byte first: the shifts run 24, 16, 8, 0.
  for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

struct DamagedFile {
  const char* name;
  const char* extension;
  // Called inside the running test, not when the table is built, so a save that goes wrong is
  // reported against its own case.
  std::function<Bytes()> make;
  // Every text must be part of the reason.
  std::vector<std::string> reason_holds;
};

// Each entry starts from a valid file, or from bytes written out by hand, and spoils one thing, so
// that the reader gets as far as that fault and the reason can be held against it. The extension
// has to fit the format whose reader is meant to fail.
const DamagedFile kDamaged[] = {
    {"png header checksum", "png",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamPNG);
       // 8 bytes of signature, 4 of length, 4 of type and 13 of IHDR data put the checksum at
       // offset 29. XOR with a nonzero value changes the byte whatever it was.
       b[29] ^= 0x55;  // the IHDR chunk's checksum
       return b;
     },
     {"PNG", "IHDR", "CRC error"}},
    {"png compressed data", "png",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamPNG);
       const size_t idat = Find(b, "IDAT");
       // The data begins right after the four type letters. zlib wants the first two bytes, read
       // as one big-endian number, to be a multiple of 31, and clearing the first breaks that.
       b[idat + 4] = 0x00;  // the deflate stream's header
       // Without a matching checksum the chunk itself would be faulted and the deflate stream's
       // own error would not be the one reported.
       FixPngCrc(b, idat);
       return b;
     },
     {"PNG", "incorrect header check"}},
    {"png cut inside its image data", "png",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamPNG);
       // Keeps the four type letters and 16 bytes of compressed data.
       b.resize(Find(b, "IDAT") + 20);
       return b;
     },
     {"PNG", "ends early"}},
    {"text named as a jpeg", "jpg",
     [] {
       const std::string text = "This is a letter, not a photograph.\n";
       return Bytes(text.begin(), text.end());
     },
     {"JPEG", "not start with a JPEG"}},
    {"jpeg frame of an unknown precision", "jpg",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamJpeg);
       // The marker takes two bytes and the segment length two more, so the sample precision is at
       // offset 4.
       b[Find(b, "\xFF\xC0") + 4] = 7;
       return b;
     },
     {"JPEG", "precision 7"}},
    {"tiff strip cut short", "tif",
     [] {
       bwtest::MiniTiffPage page;
       page.width = 16;
       page.height = 8;
       page.compression = 5;
       // Read as 9-bit codes, the 24 bits are 256 (clear) and 0 (a pixel); the six bits left over
       // are too few for another code.
       page.strips = {{0x80, 0x00, 0x20}};  // a clear code and the first pixel, then nothing
       return bwtest::WriteMiniTiff(page);
     },
     {"TIFF", "strip 0", "truncated"}},
    {"uncompressed tiff that the file ends inside", "tif",
     [] {
       bwtest::MiniTiffPage page;
       page.width = 16;
       page.height = 8;
       page.strips = {Bytes(40, 0x80)};  // the strip is the file's last data: 3 of 8 rows
       return bwtest::WriteMiniTiff(page);
     },
     {"TIFF", "strip 0", "truncated"}},
    {"tiff without a byte order", "tif",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamTIFF);
       // A TIFF opens with "II" or "MM"; "XX" is neither.
       b[0] = b[1] = 'X';
       return b;
     },
     {"TIFF", "byte-order"}},
    {"gif frame larger than its data", "gif",
     [] {
       Bytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
       // The frame's width and height are little-endian: 0x60, 0xEA is 0xEA60, or 60000. Only two
       // bytes of compressed data follow, 0x4C and 0x01, against 3.6 billion pixels claimed.
       const Bytes frame = {0x2C, 0, 0, 0, 0, 0x60, 0xEA, 0x60, 0xEA, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
       b.insert(b.end(), frame.begin(), frame.end());
       return b;
     },
     {"GIF", "60000 x 60000", "exceed"}},
    {"gif without a frame", "gif",
     [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}; },
     {"GIF", "holds no image"}},
    {"gif without its signature", "gif",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamGIF);
       b[0] = 'J';
       return b;
     },
     {"GIF", "header"}},
    {"bmp larger than its data", "bmp",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamBMP);
       // Width starts at offset 18 and height at 22, low byte first; the upper two bytes of each
       // stay zero.
       b[18] = b[22] = 0xA0;  // 24 x 16 becomes 0x86A0 x 0x86A0 (34464)
       b[19] = b[23] = 0x86;
       return b;
     },
     {"BMP", "34464 x 34464", "exceed"}},
    {"bmp that the file ends inside", "bmp",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamBMP);
       // 54 header bytes come first. A row is 24 * 3 = 72 bytes, already a multiple of four, so it
       // has no padding. Rows are counted from one in the reason, which makes the broken one row
       // 6.
       b.resize(54 + 5 * 72 + 10);  // five whole rows of 24 pixels, then a piece of one
       return b;
     },
     {"BMP", "ends at row 6 of 16"}},
    {"bmp of no height", "bmp",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamBMP);
       // All four bytes of the height are cleared; the width stays valid.
       b[22] = b[23] = b[24] = b[25] = 0;
       return b;
     },
     {"BMP", "no width or no height"}},
    {"bmp without its signature", "bmp",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamBMP);
       b[0] = 'X';
       return b;
     },
     {"BMP", "\"BM\""}},
    {"icon of no image", "ico", [] { return Bytes{0, 0, 1, 0, 0, 0}; }, {"ICO", "holds no image"}},
    {"pcx that the file ends inside", "pcx",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamPCX);
       // The PCX header is 128 bytes long, so 20 bytes of row data remain.
       b.resize(128 + 20);
       return b;
     },
     {"PCX", "ends before the last row"}},
    {"pcx without its header", "pcx",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamPCX);
       b[0] = 'X';
       return b;
     },
     {"PCX", "header"}},
    {"dcx whose directory lists no page", "dcx",
     [] { return Bytes{0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0}; },
     {"DCX", "no page"}},
    {"targa of an unknown image type", "tga",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamTGA);
       // The image type is the third byte of the Targa header.
       b[2] = 7;
       return b;
     },
     {"TGA", "image type 7"}},
    {"targa that the file ends inside", "tga",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamTGA);
       // An 18-byte header and 30 bytes of image data.
       b.resize(18 + 30);
       return b;
     },
     {"TGA", "ends before the last row"}},
    {"jpeg 2000 code stream with no components", "j2k",
     [] {
       Bytes b = Saved(&TPxImageIO::SaveToStreamJ2K);
       const size_t siz = Find(b, "\xFF\x51");
       // Marker, segment length and capabilities take 2 bytes each, then eight 4-byte size and
       // offset fields follow: 6 + 32 = 38.
       b[siz + 38] = b[siz + 39] = 0;  // Csiz
       return b;
     },
     {"JPEG 2000", "SIZ marker"}},  // OpenJPEG's own message
};

// gtest builds a new fixture for each entry, so each damaged file lies in a directory of its own.
class ImageIODamagedFile : public testing::TestWithParam<DamagedFile> {
 protected:
  bwtest::TempDir dir;
};

TEST_P(ImageIODamagedFile, LoadFailsWithAReasonThatNamesTheFault) {
  const DamagedFile& c = GetParam();
  const std::string path = dir.file(std::string("damaged.") + c.extension);
  bwtest::WriteFileBytes(path, c.make());
  TPxImageIO io;
  testing::internal::CaptureStderr();
  io.LoadFromFile(path);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(io.Aborting());
  const std::string reason = io.LastFailureReason();
  // The parts are looked for one by one, which leaves the wording between them free to change.
  for (const std::string& part : c.reason_holds) EXPECT_NE(reason.find(part), std::string::npos) << reason;
  // The log names the file and says the same.
  EXPECT_NE(log.find(path), std::string::npos) << log;
  // The whole reason must appear in the log word for word. An empty reason would pass here, but
  // the loop above has already ruled it out.
  EXPECT_NE(log.find(reason), std::string::npos) << log;
}

// The entry's name becomes part of the test's name, and gtest demands that those be unique within
// the suite.
INSTANTIATE_TEST_SUITE_P(Files, ImageIODamagedFile, testing::ValuesIn(kDamaged),
                         [](const auto& info) { return bwtest::TestNamePart(info.param.name); });

TEST(ImageIOFailureReason, ASuccessClearsTheReasonOfTheFailureBefore) {
  bwtest::TempDir dir;
  const std::string good = dir.file("good.png"), missing = dir.file("missing.png");
  bwtest::WriteFileBytes(good, Saved(&TPxImageIO::SaveToStreamPNG));
  TPxImageIO io;
  // A file that cannot be opened raises, unlike a damaged one, yet the abort flag and the reason
  // must be set as well.
  EXPECT_THROW(io.LoadFromFile(missing), EFOpenError);
  // Without a failure first, the empty reason at the end would prove nothing.
  ASSERT_TRUE(io.Aborting());
  EXPECT_NE(io.LastFailureReason().find(missing), std::string::npos) << io.LastFailureReason();
  // The same object loads again with no reset in between: the new operation itself must clear both
  // the flag and the reason.
  io.LoadFromFile(good);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), "");
}

// Failures that no reader sees: the object's own reason.
TEST(ImageIOFailureReason, TheObjectNamesWhatItCannotDo) {
  struct Case {
    const char* name;
    std::function<void(TPxImageIO&, const std::string& folder)> run;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown extension", [](TPxImageIO& io, const std::string& d) { io.LoadFromFile(d + "/a.nothing"); },
       "extension"},
      {"no file name", [](TPxImageIO& io, const std::string&) { io.LoadFromFile(""); }, "no file name"},
      {"unknown content", [](TPxImageIO& io, const std::string&) {
         const char text[] = "plain words";
         // sizeof counts the terminating zero, so the stream holds 12 bytes.
         TPxMemStream stream(text, sizeof text);
         io.LoadFromStream(stream);
       },
       "matches no known image format"},
      {"empty buffer", [](TPxImageIO& io, const std::string&) { io.LoadFromBuffer(nullptr, 0, 0); }, "no data"},
      {"metafile", [](TPxImageIO& io, const std::string& d) { io.ImportMetafile(d + "/a.wmf", 10, 10, false); },
       "metafiles"},
  };
  bwtest::TempDir dir;
  for (const Case& c : cases) {
    // A new object for each case keeps one case's reason from satisfying the next.
    TPxImageIO io;
    testing::internal::CaptureStderr();
    c.run(io, dir.path().string());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(io.Aborting()) << c.name;
    EXPECT_NE(io.LastFailureReason().find(c.reason), std::string::npos) << c.name << ": " << io.LastFailureReason();
    EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
  }
}

TEST(ImageIOFailureReason, ACancelIsTheReasonAndIsNotLogged) {
  bwtest::TempDir dir;
  const std::string path = dir.file("good.png");
  bwtest::WriteFileBytes(path, Saved(&TPxImageIO::SaveToStreamPNG));
  TPxImageIO io;
  io.OnProgress = [&io](void*, Integer per) {
    // The limits make the cancel fall in the middle of the load, neither at its start nor after
    // its end. If no report fell between them, the load would finish and the test would fail.
    if (per > 0 && per < 100) io.SetAborting(true);
  };
  testing::internal::CaptureStderr();
  io.LoadFromFile(path);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), "cancelled");
  // A cancel is the user's wish, so unlike the failures above it must leave the log empty.
  EXPECT_EQ(log, "");
}

// In asynchronous mode the reason belongs to the work that ran on the worker.
TEST(ImageIOFailureReason, AsynchronousWorkLeavesItsReason) {
  bwtest::TempDir dir;
  const std::string path = dir.file("damaged.png");
  Bytes png = Saved(&TPxImageIO::SaveToStreamPNG);
  png[29] ^= 0x55;
  bwtest::WriteFileBytes(path, png);
  TPxImageIO io;
  io.SetAsyncMode(true);
  testing::internal::CaptureStderr();
  io.LoadFromFile(path);
  // The worker leaves the reason, so it may be read only after this wait.
  io.WaitThreads(false);
  // The text is dropped; the capture just keeps the expected error out of the test's output.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastFailureReason().find("CRC error"), std::string::npos) << io.LastFailureReason();
}

}  // namespace
