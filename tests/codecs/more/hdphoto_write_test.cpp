// HD Photo writing: our files decode in the reference decoder to our pixels (exactly when
// lossless, above 40 dB at quality 0.9) in every pixel format we write, with alpha, tiles,
// spatial order and no overlap; a quality codes as the reference encoder's -q does; CMYK
// comes back as it went; a short write fails with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "codecs/more/hdphoto/hdphoto.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/full_disk_stream.h"

namespace bwtest {
namespace {

// Neither side is a multiple of 8 or 16, so the last macroblocks are partly filled (67 = 4 * 16 +
// 3, 53 = 3 * 16 + 5) and a 1-bit row ends inside its ninth byte.
constexpr int kW = 67, kH = 53;

// Smooth gradients with a sharp-edged block, as photos have both.
Byte Sample(int x, int y, int c) {
  const bool block = x > 20 && x < 45 && y > 10 && y < 30;
  // The block holds 40, 110, 180 and 250 for channels 0 to 3, all within a byte. The gradient is
  // cut to eight bits and wraps: x 66, y 52, channel 2 gives 251 + 312 + 100 = 663, stored as 151.
  return Byte(block ? 40 + 70 * c : (x * 255 / kW + y * (c + 1) * 2 + c * 50) & 0xFF);
}

void Paint(TPxBitmap& b, TPxPixelFormat pf) {
  b.Allocate(kW, kH, pf);
  for (int y = 0; y < kH; ++y) {
    Byte* row = b.GetScanLine(y);
    for (int x = 0; x < kW; ++x) {
      switch (pf) {
        case px1g:
          // The highest bit is the leftmost pixel: x = 10 sets 0x20 in byte 1. Bits are set and
          // never cleared, so the pattern needs rows that start out zero.
          if ((x / 3 + y / 5) % 2) row[x >> 3] |= Byte(0x80 >> (x & 7));
          break;
        case px8g: row[x] = Sample(x, y, 0); break;
        case px8p: row[x] = Byte((x / 8 + y / 8) % 4); break;
        // The factor 257 spreads 0 to 255 over the full 16 bits, and adding x makes the low byte
        // differ from the high one, so a coder that kept only 8 bits would be caught. The sum can
        // wrap: a sample of 255 at x = 66 gives 65601, stored as 65.
        case px16g: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(Sample(x, y, 0) * 257 + x); break;
        case px48RGB:
          for (int c = 0; c < 3; ++c) reinterpret_cast<uint16_t*>(row)[3 * x + c] = uint16_t(Sample(x, y, c) * 256 + y);
          break;
        case pxCMYK:
          for (int c = 0; c < 4; ++c) row[4 * x + c] = Sample(x, y, c);
          break;
        default:
          for (int c = 0; c < 3; ++c) row[3 * x + c] = Sample(x, y, c);
      }
    }
  }
  if (pf == px8p)
    for (int i = 0; i < 4; ++i) b.SetPalette(i, TRGB{Byte(60 * i), Byte(200 - 40 * i), Byte(30 + 50 * i)});
}

void AddAlpha(TPxBitmap& b) {
  TPxBitmap& alpha = b.AlphaChannel();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) alpha.GetScanLine(y)[x] = Byte(x * 255 / (kW - 1));
  // The samples run from 0 at the left edge to 255 at the right, with 127 at x = 33. SyncFull()
  // comes after they are written, because Full(), which the tests consult, has to reflect them.
  alpha.SyncFull();
}

// Peak signal to noise over every byte of the rows (and of the alpha channel).
double Psnr(const TPxBitmap& a, const TPxBitmap& b) {
  double sum = 0;
  size_t n = 0;
  // Row bytes that hold pixels, without padding: 67 * 24 / 8 = 201. The two bitmaps have to match
  // in size and format, as nothing here checks it.
  const size_t used = size_t(a.Width()) * a.BitCount() / 8;
  for (int y = 0; y < a.Height(); ++y)
    for (size_t i = 0; i < used; ++i, ++n) {
      const double d = double(a.GetScanLine(y)[i]) - double(b.GetScanLine(y)[i]);
      sum += d * d;
    }
  // Equal pictures get 99, which avoids a division by zero and passes the thresholds of the table.
  // The 40 dB asked for below corresponds to a mean squared error of 65025 / 10000, about 6.5.
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

testing::AssertionResult SameRows(const TPxBitmap& a, const TPxBitmap& b) {
  // This has to come first, since the memcmp below takes its extent from the first bitmap alone.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return testing::AssertionFailure() << "size or format differ: pf " << int(a.PixelFormat()) << " against "
                                       << int(b.PixelFormat());
  // Rounded up, so a row of 67 one-bit pixels compares 9 bytes, including the 5 spare bits of the
  // last one.
  const size_t used = size_t((Int64(a.Width()) * a.BitCount() + 7) / 8);
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), used) != 0)
      return testing::AssertionFailure() << "row " << y << " differs";
  return testing::AssertionSuccess();
}

Bytes Write(TPxBitmap& b, const THdPhotoWriteOptions& options, TIOParamsVals& params, std::string* reason = nullptr) {
  TMemoryStream s;
  ProgressProbe progress;
  TFailureReason why;
  progress.rec.Reason = &why;
  EncodeHdPhotoWith(s, b, params, progress.rec, options);
  // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void. After
  // a failure the bytes written so far are still returned.
  EXPECT_FALSE(progress.Aborted()) << why.Text();
  if (reason) *reason = why.Text();
  return StreamBytes(s);
}

// The reference decoder's TIFF of a file, read by our TIFF reader in its own pixel format.
void ReferenceDecode(const Bytes& jxr, TPxImageIO& io) {
  // The directory lasts until the function ends, and the TIFF has been read into io by then. A
  // failed assertion leaves this helper alone; the caller goes on with whatever io holds.
  TempDir dir;
  WriteFileBytes(dir.file("o.jxr"), jxr);
  ASSERT_EQ(bwtest::Run("JxrDecApp -i " + Quote(dir.file("o.jxr")) + " -o " + Quote(dir.file("o.tif"))).exit_code, 0);
  io.Params().IsNativePixelFormat = true;
  io.LoadFromFileTIFF(dir.file("o.tif"));
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
}

struct WriteCase {
  const char* name;
  TPxPixelFormat pf;
  bool alpha;
  std::function<void(THdPhotoWriteOptions&)> options;
  // Differs from pf for the palette image, which comes back as RGB; the test converts its expected
  // picture the same way before comparing.
  TPxPixelFormat stored;  // what comes back
  double min_psnr;        // 0: exact
};

void Lossless(THdPhotoWriteOptions& o) { o.Lossless = true; }

const WriteCase kWrites[] = {
    {"rgb lossless", px24RGB, false, Lossless, px24RGB, 0},
    {"rgb quality 0.9", px24RGB, false, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.9; }, px24RGB, 40},
    {"rgb quality 0.9 no overlap spatial", px24RGB, false,
     [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.9, o.FrequencyOrder = false; }, px24RGB, 40},
    {"rgb tiled", px24RGB, false,
     [](THdPhotoWriteOptions& o) { o.Lossless = true, o.HorizontalTileSlices = 2, o.VerticalTileSlices = 1; }, px24RGB,
     0},
    {"rgba lossless", px24RGB, true, Lossless, px24RGB, 0},
    {"gray lossless", px8g, false, Lossless, px8g, 0},
    {"gray quality 0.9", px8g, false, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.9; }, px8g, 40},
    {"gray16 lossless", px16g, false, Lossless, px16g, 0},
    {"rgb48 lossless", px48RGB, false, Lossless, px48RGB, 0},
    {"cmyk lossless", pxCMYK, false, Lossless, pxCMYK, 0},
    {"bilevel lossless", px1g, false, Lossless, px1g, 0},
    {"palette lossless", px8p, false, Lossless, px24RGB, 0},
};

class HdPhotoWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(HdPhotoWrite, ReferenceDecoderGivesOurPixels) {
  ASSERT_TRUE(ToolsInstalled({"JxrDecApp"}));
  const WriteCase& c = GetParam();
  TPxBitmap source;
  Paint(source, c.pf);
  if (c.alpha) AddAlpha(source);
  THdPhotoWriteOptions options;
  c.options(options);
  TIOParamsVals params;
  const Bytes file = Write(source, options, params);
  TPxImageIO reference;
  ReferenceDecode(file, reference);
  TPxBitmap expected = source;
  if (c.stored != c.pf) expected.SetPixelFormat(c.stored);
  const TPxBitmap& got = *reference.PxBitmap();
  if (c.min_psnr == 0) {
    EXPECT_TRUE(SameRows(got, expected));
  } else {
    // Psnr() relies on these and checks nothing itself.
    ASSERT_TRUE(got.Width() == kW && got.PixelFormat() == c.stored);
    EXPECT_GT(Psnr(got, expected), c.min_psnr);
  }
  EXPECT_EQ(got.HasAlphaChannel() && !got.AlphaChannelIfAny()->Full(), c.alpha);
  if (c.alpha) {
    EXPECT_TRUE(SameRows(*got.AlphaChannelIfAny(), *source.AlphaChannelIfAny()));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, HdPhotoWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return TestNamePart(info.param.name); });

// A CMYK image read back in its native format is the image written: the container's
// convention (255 minus ink) is turned into the file's (ink) on writing as on reading.
// Written as held, a round trip inverted every colour.
TEST(HdPhotoWriteRead, CmykComesBackAsItWent) {
  TPxBitmap source;
  Paint(source, pxCMYK);
  THdPhotoWriteOptions options;
  options.Lossless = true;
  TIOParamsVals params;
  const Bytes file = Write(source, options, params);
  TPxMemStream s(file.data(), Int64(file.size()));
  TPxBitmap back;
  TIOParamsVals read;
  read.IsNativePixelFormat = true;
  ProgressProbe progress;
  DecodeHdPhoto(s, &back, read, progress.rec, false);
  ASSERT_FALSE(progress.Aborted());
  EXPECT_TRUE(SameRows(back, source));

  // Not asked for the native format, the same file comes as RGB, converted as the container
  // converts CMYK.
  TPxMemStream again(file.data(), Int64(file.size()));
  TPxBitmap rgb;
  TIOParamsVals converted;
  ProgressProbe second;
  DecodeHdPhoto(again, &rgb, converted, second.rec, false);
  ASSERT_FALSE(second.Aborted());
  // Converting the source in place is possible only now, after the native comparison has used it.
  source.SetPixelFormat(px24RGB);
  EXPECT_TRUE(SameRows(rgb, source));
}

// The property bag codes as the reference encoder's options do: the two files decode to the
// same pixels.
struct ReferenceCase {
  const char* name;
  TPxPixelFormat pf;
  std::function<void(THdPhotoWriteOptions&)> options;
  const char* args;  // of the reference encoder
};

// The slice options count cuts and -U counts tiles, so 1 and 2 here pair with 2 and 3 there. A row
// without -q is lossless in the reference encoder. With UseCodecOptions, the fields Quality,
// Overlap and Subsampling pair with -q, -l and -d, and the 8 is not a fraction of 1 as in the
// other rows.
const ReferenceCase kReference[] = {
    {"rgb 0.2", px24RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.2; }, "-q 0.2"},
    {"rgb 0.55", px24RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.55; }, "-q 0.55"},
    {"rgb 0.8", px24RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.8; }, "-q 0.8"},
    {"rgb 0.9", px24RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.9; }, "-q 0.9"},
    {"rgb 0.97", px24RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.97; }, "-q 0.97"},
    {"gray 0.3", px8g, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.3; }, "-c 2 -q 0.3"},
    {"gray 0.9", px8g, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.9; }, "-c 2 -q 0.9"},
    {"rgb48 lossless", px48RGB, [](THdPhotoWriteOptions& o) { o.Lossless = true; }, "-c 10"},
    {"rgb48 0.3", px48RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.3; }, "-c 10 -q 0.3"},
    {"rgb48 0.9", px48RGB, [](THdPhotoWriteOptions& o) { o.ImageQuality = 0.9; }, "-c 10 -q 0.9"},
    {"codec options", px24RGB,
     [](THdPhotoWriteOptions& o) { o.UseCodecOptions = true, o.Quality = 8, o.Overlap = 0, o.Subsampling = 1; },
     "-q 8 -l 0 -d 1"},
    {"tiles spatial", px24RGB,
     [](THdPhotoWriteOptions& o) {
       o.ImageQuality = 0.9, o.VerticalTileSlices = 1, o.HorizontalTileSlices = 2, o.FrequencyOrder = false;
     },
     "-q 0.9 -U 2 3 -f"},
};

class HdPhotoMatchesReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(HdPhotoMatchesReference, SameOptionsSamePixels) {
  // No reference decoder is needed: our reader decodes both files, so a difference in pixels comes
  // from the encoding.
  ASSERT_TRUE(ToolsInstalled({kConvert, "JxrEncApp"}));
  const ReferenceCase& c = GetParam();
  TPxBitmap source;
  Paint(source, c.pf);
  THdPhotoWriteOptions options;
  c.options(options);
  TIOParamsVals params;
  const Bytes ours = Write(source, options, params);
  // The reference encoder reads the same samples: 16-bit ones from a PPM file written here
  // (it takes their bytes in the machine's order, not the file's), 8-bit ones through
  // ImageMagick from our uncompressed TIFF.
  TempDir dir;
  const std::string in = dir.file(c.pf == px24RGB ? "in.bmp" : c.pf == px8g ? "in.pgm" : "in.ppm");
  std::string command;
  if (c.pf == px48RGB) {
    PnmImage ppm;
    ppm.width = kW, ppm.height = kH, ppm.channels = 3, ppm.maxval = 65535;
    // PNM stores the high byte first, so swapping beforehand puts the low byte first in the file:
    // 0x1234 goes in as 0x3412 and is written as 34 12, which a little-endian machine reads back
    // as 0x1234.
    for (int y = 0; y < kH; ++y)
      for (int i = 0; i < kW * 3; ++i)
        ppm.samples.push_back(__builtin_bswap16(reinterpret_cast<const uint16_t*>(source.GetScanLine(y))[i]));
    WritePnm(in, ppm);
  } else {
    TPxImageIO tiff;
    tiff.PxBitmap()->Assign(source);
    tiff.Params().SetTIFF_Compression(ioTIFF_UNCOMPRESSED);
    tiff.SaveToFileTIFF(dir.file("in.tif"));
    ASSERT_FALSE(tiff.Aborting());
    // The trailing && keeps the encoder from running when the conversion fails, and the exit code
    // checked below then covers both steps.
    command = std::string(kConvert) + " " + Quote(dir.file("in.tif")) + (c.pf == px24RGB ? " -type TrueColor bmp3:" : " ") +
              Quote(in) + " && ";
  }
  command += "JxrEncApp -i " + Quote(in) + " -o " + Quote(dir.file("r.jxr")) + " " + c.args;
  ASSERT_EQ(bwtest::Run(command).exit_code, 0);
  const Bytes theirs = ReadFileBytes(dir.file("r.jxr"));
  TPxBitmap a, b;
  TIOParamsVals pa, pb;
  // Both files are decoded natively, so gray and 16-bit samples are compared at full depth and not
  // after a reduction to 8-bit RGB.
  pa.IsNativePixelFormat = pb.IsNativePixelFormat = true;
  ProgressProbe ra, rb;
  TPxMemStream sa(ours.data(), Int64(ours.size())), sb(theirs.data(), Int64(theirs.size()));
  DecodeHdPhoto(sa, &a, pa, ra.rec, false);
  DecodeHdPhoto(sb, &b, pb, rb.rec, false);
  ASSERT_FALSE(ra.Aborted() || rb.Aborted());
  EXPECT_TRUE(SameRows(a, b));
}

INSTANTIATE_TEST_SUITE_P(Options, HdPhotoMatchesReference, ::testing::ValuesIn(kReference),
                         [](const auto& info) { return TestNamePart(info.param.name); });

// EXIF stores fractions and unsigned angles: 0.004 fits exactly as 1/250 and 2.8 as 28/10, while
// the longitude of -8.25 becomes 8.25 with a west reference, so its sign is lost if that reference
// is not written.
void SetExif(TIOParamsVals& p) {
  p.SetEXIF_HasEXIFData(true);
  p.SetEXIF_Make("Brackwater Optics");
  p.SetEXIF_Model("BW-7");
  p.SetEXIF_DateTime("2026:12:13 10:11:12");
  p.SetEXIF_Artist("A. Photographer");
  p.SetEXIF_ExposureTime(0.004);
  p.SetEXIF_FNumber(2.8);
  p.SetEXIF_ISOSpeedRatings(0, 200);
  p.SetEXIF_GPSVersionID("2.2.0.0");
  p.SetEXIF_GPSLatitude(47.5);
  p.SetEXIF_GPSLongitude(-8.25);
}

// The EXIF fields and the resolution of the parameters are written with the image: our reader
// and exiftool find them in the file.
TEST(HdPhotoWriteRead, ExifFieldsAreWrittenWithTheImage) {
  ASSERT_TRUE(ToolsInstalled({"exiftool"}));
  TPxBitmap source;
  Paint(source, px24RGB);
  TIOParamsVals params;
  SetExif(params);
  params.SetDpiX(150);
  params.SetDpiY(72);
  THdPhotoWriteOptions options;
  options.Lossless = true;
  const Bytes file = Write(source, options, params);

  TPxMemStream s(file.data(), Int64(file.size()));
  TPxBitmap back;
  TIOParamsVals read;
  ProgressProbe progress;
  DecodeHdPhoto(s, &back, read, progress.rec, false);
  ASSERT_FALSE(progress.Aborted());
  EXPECT_TRUE(SameRows(back, source));
  EXPECT_TRUE(read.EXIF_HasEXIFData());
  EXPECT_EQ(read.EXIF_Make(), "Brackwater Optics");
  EXPECT_EQ(read.EXIF_Model(), "BW-7");
  EXPECT_EQ(read.EXIF_DateTime(), "2026:12:13 10:11:12");
  EXPECT_DOUBLE_EQ(read.EXIF_ExposureTime(), 0.004);
  EXPECT_DOUBLE_EQ(read.EXIF_FNumber(), 2.8);
  EXPECT_EQ(read.GetEXIF_ISOSpeedRatings(0), 200);
  // The coordinates pass through degrees, minutes and seconds, 47.5 being 47 degrees 30 minutes,
  // so a small tolerance is allowed.
  EXPECT_NEAR(read.EXIF_GPSLatitude(), 47.5, 1e-6);
  EXPECT_NEAR(read.EXIF_GPSLongitude(), -8.25, 1e-6);
  EXPECT_EQ(read.DpiX(), 150);
  EXPECT_EQ(read.DpiY(), 72);

  TempDir dir;
  WriteFileBytes(dir.file("e.jxr"), file);
  // -s -s -s prints bare values and -n leaves them as numbers, one line a tag in the order asked.
  // A tag absent from the file prints no line, so comparing the whole text also catches a missing
  // field.
  const CommandResult tool = bwtest::Run(
      "exiftool -s -s -s -n -Make -Model -Artist -ExposureTime -FNumber -ISO -GPSLatitude -GPSLongitude " +
      Quote(dir.file("e.jxr")));
  ASSERT_EQ(tool.exit_code, 0);
  EXPECT_EQ(tool.out, "Brackwater Optics\nBW-7\nA. Photographer\n0.004\n2.8\n200\n47.5\n-8.25\n");

  // Without EXIF data in the parameters the file carries none.
  TIOParamsVals plain;
  // The same source and options are used again, so the parameters alone decide that no EXIF fields
  // are written.
  WriteFileBytes(dir.file("p.jxr"), Write(source, options, plain));
  EXPECT_EQ(bwtest::Run("exiftool -s -s -s -Make -ExposureTime " + Quote(dir.file("p.jxr"))).out, "");
}

TEST(HdPhotoWriteRead, ShortWriteFailsWithTheReason) {
  TPxBitmap source;
  Paint(source, px24RGB);
  TIOParamsVals params;
  SetExif(params);
  // Room for 0 bytes fails the first write, while 40 and 300 let part of the file through first.
  // The stream, probe and reason are new in each round, so no earlier failure can satisfy the
  // checks.
  for (Int64 room : {Int64(0), Int64(40), Int64(300)}) {
    TFullDiskStream s(room);
    ProgressProbe progress;
    TFailureReason why;
    progress.rec.Reason = &why;
    EncodeHdPhoto(s, source, params, progress.rec);
    EXPECT_TRUE(progress.Aborted()) << room;
    EXPECT_NE(why.Text().find(kShortWriteReason), std::string::npos) << why.Text();
  }
}

}  // namespace
}  // namespace bwtest
