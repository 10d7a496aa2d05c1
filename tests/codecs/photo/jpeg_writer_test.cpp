// The JPEG writer: files every reference tool accepts, the options it is asked for, the
// markers and profile it carries, and how it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/jpeg/jpeg.h"
#include "imagebase/cms/cms_builtin_cmyk.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::MustRun;

// The exit code is not looked at: if identify fails, the text that Contains searches for is
// missing and the caller's check fails, with the output as its message.
std::string Identify(const std::string& path) {
  return bwtest::Run("/usr/bin/identify -verbose " + Quote(path)).out;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One row of the option table: the parameters given to the encoder, then the fragments that must
// appear in the identify report. The rows are filled by position, so the field order matters.
struct WriterCase {
  const char* name;
  TIOJPEGColorspace space;
  Integer quality;
  TIOJPEGCromaSubsampling subsampling;
  bool progressive;
  bool optimal;
  TIOJPEGDctMethod dct;
  // What identify -verbose must say.
  const char* sampling;
  const char* colorspace;
  // Last and with a default, so that a row can leave it out; only "smoothed" gives it a value.
  Integer smooth = 0;
};

// googletest finds this by argument lookup and prints the case's name in failure messages instead
// of the bytes of the struct.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterOptions : public ::testing::TestWithParam<WriterCase> {};

// Each case is checked three ways: jpeginfo accepts the file, identify reports the options asked
// for, and the decoded samples agree between ImageMagick and our reader.
TEST_P(WriterOptions, ValidFileThatImageMagickDecodesLikeOurReader) {
  const WriterCase& c = GetParam();
  bwtest::TempDir dir;
  const std::string jpg = dir.file("out.jpg"), ref = dir.file("im.pnm");
  // Neither side is a multiple of 8 or 16: 131 = 8 * 16 + 3 and 97 = 6 * 16 + 1. The right and
  // bottom blocks are therefore partial on every sampling, which exercises the edge padding.
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(131, 97));
  TIOParamsVals params;
  params.SetJPEG_ColorSpace(c.space);
  params.SetJPEG_Quality(c.quality);
  params.SetJPEG_CromaSubsampling(c.subsampling);
  params.SetJPEG_Progressive(c.progressive);
  params.SetJPEG_OptimalHuffman(c.optimal);
  params.SetJPEG_DCTMethod(c.dct);
  params.SetJPEG_Smooth(c.smooth);
  const std::vector<uint8_t> bytes = jpegtest::Encode(bitmap, params);
  ASSERT_FALSE(bytes.empty());
  bwtest::WriteFileBytes(jpg, bytes);

  const bwtest::CommandResult check = bwtest::Run("jpeginfo -c " + Quote(jpg), true);
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_TRUE(Contains(check.out, " OK")) << check.out;

  const std::string info = Identify(jpg);
  // ImageMagick estimates the quality from the quantisation tables, as JPEG stores no such number,
  // so this checks the tables that were really written.
  EXPECT_TRUE(Contains(info, "Quality: " + std::to_string(c.quality))) << info;
  EXPECT_TRUE(Contains(info, c.progressive ? "Interlace: JPEG" : "Interlace: None")) << info;
  EXPECT_TRUE(Contains(info, std::string("jpeg:sampling-factor: ") + c.sampling)) << info;
  EXPECT_TRUE(Contains(info, std::string("Colorspace: ") + c.colorspace)) << info;

  // The reference must have as many samples per pixel as our bitmap: one for a gray file read in
  // its native format, three otherwise.
  const bool gray = c.space == ioJPEG_GRAYLEV;
  MustRun(std::string(bwtest::kConvert) + " " + Quote(jpg) + (gray ? " pgm:" : " ppm:") + Quote(ref));
  TIOParamsVals read;
  jpegtest::DecodeOptions native;
  native.NativePixelFormat = true;
  // Decoding also fills the parameters, which is how the progressive flag and the colour space are
  // read back from the file below.
  const jpegtest::DecodeResult ours = jpegtest::DecodeFile(jpg, read, native);
  ASSERT_FALSE(ours.aborted);
  EXPECT_EQ(read.JPEG_Progressive(), c.progressive);
  EXPECT_EQ(read.JPEG_ColorSpace(), c.space);
  // Exact equality, with no tolerance. The comparison sits inside EXPECT_TRUE so that a failure
  // does not print the vectors, 131 * 97 * 3 = 38121 samples for a colour file.
  EXPECT_TRUE(jpegtest::ToPnm(ours.bitmap).samples == jpegtest::LoadPnm(ref).samples);
}

// In the YCbCr rows ioJPEG_HIGH means 2x2 luminance sampling, ioJPEG_MEDIUM 2x1 and ioJPEG_NONE
// 1x1. The gray and RGB rows also ask for ioJPEG_HIGH but expect 1x1, because the option has an
// effect only where there is separate chroma.
INSTANTIATE_TEST_SUITE_P(
    Options, WriterOptions,
    ::testing::Values(
        WriterCase{"defaults", ioJPEG_YCbCr, 80, ioJPEG_HIGH, false, false, ioJPEG_ISLOW, "2x2,1x1,1x1", "sRGB"},
        WriterCase{"medium", ioJPEG_YCbCr, 92, ioJPEG_MEDIUM, false, false, ioJPEG_ISLOW, "2x1,1x1,1x1", "sRGB"},
        WriterCase{"none", ioJPEG_YCbCr, 35, ioJPEG_NONE, false, false, ioJPEG_ISLOW, "1x1,1x1,1x1", "sRGB"},
        WriterCase{"progressive", ioJPEG_YCbCr, 75, ioJPEG_HIGH, true, false, ioJPEG_ISLOW, "2x2,1x1,1x1", "sRGB"},
        WriterCase{"optimized", ioJPEG_YCbCr, 60, ioJPEG_HIGH, false, true, ioJPEG_IFAST, "2x2,1x1,1x1", "sRGB"},
        WriterCase{"floatProgressive", ioJPEG_YCbCr, 100, ioJPEG_MEDIUM, true, true, ioJPEG_FLOAT, "2x1,1x1,1x1", "sRGB"},
        WriterCase{"smoothed", ioJPEG_YCbCr, 80, ioJPEG_MEDIUM, false, false, ioJPEG_ISLOW, "2x1,1x1,1x1", "sRGB", 60},
        WriterCase{"gray", ioJPEG_GRAYLEV, 85, ioJPEG_HIGH, false, false, ioJPEG_ISLOW, "1x1", "Gray"},
        WriterCase{"rgb", ioJPEG_RGB, 90, ioJPEG_HIGH, false, false, ioJPEG_ISLOW, "1x1,1x1,1x1", "sRGB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four-component files: decoded by djpeg without a warning (jpeginfo asks for RGB output,
// which the library cannot give for any CMYK file), CMYK for identify, and ImageMagick
// reads the same inks our reader gives (it counts ink, the container counts its absence).
TEST(JpegWriter, CmykAndYcckFilesAreValidAndImageMagickReadsTheSameInks) {
  for (const TIOJPEGColorspace space : {ioJPEG_CMYK, ioJPEG_YCbCrK}) {
    bwtest::TempDir dir;
    const std::string jpg = dir.file("cmyk.jpg"), raw = dir.file("im.cmyk");
    TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(53, 41));
    TIOParamsVals params;
    params.SetJPEG_ColorSpace(space);
    params.SetJPEG_Quality(90);
    bwtest::WriteFileBytes(jpg, jpegtest::Encode(bitmap, params));

    // The decoded picture is thrown away; only the exit code counts.
    const bwtest::CommandResult check = bwtest::Run("djpeg -outfile /dev/null " + Quote(jpg), true);
    EXPECT_EQ(check.exit_code, 0) << check.out;  // 2 would mean a warning
    const std::string info = Identify(jpg);
    EXPECT_TRUE(Contains(info, "Colorspace: CMYK")) << info;
    EXPECT_TRUE(Contains(info, "Quality: 90")) << info;

    // Raw output has no header: four interleaved bytes per pixel, 53 * 41 * 4 = 8692 in all. The
    // depth is given because ImageMagick may otherwise write wider samples.
    MustRun(std::string(bwtest::kConvert) + " " + Quote(jpg) + " -depth 8 cmyk:" + Quote(raw));
    TIOParamsVals read;
    jpegtest::DecodeOptions native;
    native.NativePixelFormat = true;
    const jpegtest::DecodeResult ours = jpegtest::DecodeFile(jpg, read, native);
    ASSERT_FALSE(ours.aborted);
    EXPECT_EQ(read.JPEG_ColorSpace(), space);
    // Fatal on a mismatch, since the loop below reads four bytes per pixel from each row.
    ASSERT_EQ(ours.bitmap.PixelFormat(), pxCMYK);
    std::vector<uint8_t> inks;
    // Rows are fetched one at a time, so padding at the end of a row never gets into the
    // comparison. A stored 255 means no ink and becomes 0, a stored 0 becomes 255, as in
    // ImageMagick's raw file.
    for (int y = 0; y < ours.bitmap.Height(); ++y) {
      const Byte* row = ours.bitmap.GetScanLine(y);
      for (int i = 0; i < ours.bitmap.Width() * 4; ++i) inks.push_back(Byte(255 - row[i]));
    }
    EXPECT_TRUE(bwtest::ReadFileBytes(raw) == inks) << int(space);
  }
}

TEST(JpegWriter, OptimisedHuffmanAndSmoothingChangeTheFileAsAsked) {
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(160, 120));
  TIOParamsVals plain, optimised, smooth;
  optimised.SetJPEG_OptimalHuffman(true);
  smooth.SetJPEG_Smooth(60);
  const std::vector<uint8_t> a = jpegtest::Encode(bitmap, plain);
  const std::vector<uint8_t> b = jpegtest::Encode(bitmap, optimised);
  const std::vector<uint8_t> s = jpegtest::Encode(bitmap, smooth);
  ASSERT_FALSE(a.empty());
  // The same coefficients, coded with tables made for them: the same pixels, fewer bytes.
  EXPECT_LT(b.size(), a.size());
  TIOParamsVals ra, rb, rs;
  // Each decode gets its own parameters, because decoding writes into them.
  const auto da = jpegtest::Decode(a, ra), db = jpegtest::Decode(b, rb), ds = jpegtest::Decode(s, rs);
  EXPECT_TRUE(jpegtest::ToPnm(da.bitmap).samples == jpegtest::ToPnm(db.bitmap).samples);
  // Smoothing filters the input: smaller steps between neighbours than without.
  auto roughness = [](const TPxBitmap& bmp) {
    int64_t sum = 0;
    for (int y = 0; y < bmp.Height(); ++y) {
      const Byte* row = bmp.GetScanLine(y);
      // Starting at 3 skips the first pixel, which has no left neighbour; the step of 3 compares a
      // channel with the same channel. A row 160 pixels wide gives 477 differences.
      for (int x = 3; x < bmp.Width() * 3; ++x) sum += std::abs(int(row[x]) - int(row[x - 3]));
    }
    return sum;
  };
  EXPECT_LT(roughness(ds.bitmap), roughness(da.bitmap));
}

TEST(JpegWriter, PaletteAndOneBitImagesAreWrittenFromACopy) {
  for (TPxPixelFormat format : {px8p, px1g}) {
    TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(40, 30));
    bitmap.SetPixelFormat(format);
    // Taken after the format change, so the comparison below shows only what encoding does to the
    // caller's bitmap.
    const TPxBitmap before = bitmap;
    TIOParamsVals params;
    const std::vector<uint8_t> bytes = jpegtest::Encode(bitmap, params);
    ASSERT_FALSE(bytes.empty()) << int(format);
    EXPECT_EQ(bitmap.PixelFormat(), format);
    EXPECT_EQ(std::vector<Byte>(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize()),
              std::vector<Byte>(before.Bits(), before.Bits() + before.BitsSize()));
    TIOParamsVals read;
    const auto r = jpegtest::Decode(bytes, read);
    EXPECT_FALSE(r.aborted);
    // The copy is widened to colour before it is written: even the one-bit picture comes back with
    // three samples per pixel.
    EXPECT_EQ(read.SamplesPerPixel(), 3);
    EXPECT_EQ(r.bitmap.Width(), 40);
  }
}

TEST(JpegWriter, ResolutionIsWrittenInDotsPerInchWithTheDefaultForZero) {
  struct Case {
    Integer dpi_x, dpi_y;
    const char* identify;
  };
  // The default of 300 replaces a zero on its own axis only: 0 and 150 give 300x150, not 300x300.
  for (const Case& c : {Case{72, 96, "Resolution: 72x96"}, Case{0, 150, "Resolution: 300x150"}}) {
    bwtest::TempDir dir;
    TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(16, 16));
    TIOParamsVals params;
    params.SetDpiX(c.dpi_x);
    params.SetDpiY(c.dpi_y);
    bwtest::WriteFileBytes(dir.file("d.jpg"), jpegtest::Encode(bitmap, params));
    const std::string info = Identify(dir.file("d.jpg"));
    EXPECT_TRUE(Contains(info, c.identify)) << info;
    // The unit must be stated in the file as well; without one, JFIF densities express only the
    // pixel aspect ratio.
    EXPECT_TRUE(Contains(info, "Units: PixelsPerInch")) << info;
  }
}

TEST(JpegWriter, MarkersAreWrittenSortedWithoutApp14AndCmykCarriesJfifAndAdobe) {
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(24, 24));
  for (TIOJPEGColorspace space : {ioJPEG_YCbCr, ioJPEG_CMYK}) {
    TIOParamsVals params;
    params.SetJPEG_ColorSpace(space);
    // The stale APP14 starts with "Adobe" like a real one but is 11 bytes long, while the
    // library's own has 12. The length is what tells them apart in the CMYK case.
    const std::string com = "a comment", app14 = "Adobe stale", app5 = "five";
    // Added out of order on purpose: COM has the highest marker code, yet it must come out last.
    params.JPEG_MarkerList().AddMarker(JPEG_COM, com.data(), Word(com.size()));
    params.JPEG_MarkerList().AddMarker(JPEG_APP14, app14.data(), Word(app14.size()));
    params.JPEG_MarkerList().AddMarker(JPEG_APP0 + 5, app5.data(), Word(app5.size()));
    bwtest::JpegParts parts;
    bwtest::SplitJpeg(jpegtest::Encode(bitmap, params), parts);
    ASSERT_TRUE(parts.ok);
    std::vector<Byte> types;
    for (Integer i = 0; i < parts.markers.Count(); ++i) types.push_back(parts.markers.GetMarkerType(i));
    // APP14 stands before APP5 for CMYK because the library writes its own JFIF and Adobe segments
    // first; the sorted list follows them.
    const std::vector<Byte> expected =
        space == ioJPEG_CMYK ? std::vector<Byte>{JPEG_APP0, JPEG_APP14, JPEG_APP0 + 5, JPEG_COM}
                             : std::vector<Byte>{JPEG_APP0, JPEG_APP0 + 5, JPEG_COM};
    EXPECT_EQ(types, expected) << int(space);
    if (space == ioJPEG_CMYK) {
      const Integer adobe = parts.markers.IndexOf(JPEG_APP14);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.markers.GetMarkerData(adobe)), 5), "Adobe");
      EXPECT_NE(parts.markers.GetMarkerLength(adobe), Word(app14.size()));
    }
  }
}

TEST(JpegWriter, InputProfileGoesOutInChunksThatExiftoolJoinsAgain) {
  size_t length = 0;
  const Byte* profile = BuiltinCmykProfileBytes(length);
  ASSERT_NE(profile, nullptr);
  bwtest::TempDir dir;
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(32, 32));
  TIOParamsVals params;
  params.InputICCProfile().LoadFromBuffer(profile, Integer(length));
  ASSERT_TRUE(params.InputICCProfile().IsValid());
  // The explicit length of 12 keeps the terminating zero of the signature, where the string would
  // otherwise end. This chunk claims to be number 1 of 1, so it would clash with the new ones if
  // it were written too.
  const std::string stale = std::string("ICC_PROFILE\0", 12) + "\x01\x01" + "old";
  params.JPEG_MarkerList().AddMarker(JPEG_APP2, stale.data(), Word(stale.size()));
  const std::vector<uint8_t> bytes = jpegtest::Encode(bitmap, params);
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bytes, parts);
  std::vector<Integer> lengths;
  for (Integer i = 0; i < parts.markers.Count(); ++i)
    if (parts.markers.GetMarkerType(i) == JPEG_APP2) {
      const Byte* d = parts.markers.GetMarkerData(i);
      // After the 12-byte signature come the chunk's number, counted from 1, and the total number
      // of chunks. The total is rounded up: a profile of 100000 bytes gives 131999 / 32000 = 4.
      EXPECT_EQ(d[12], Byte(lengths.size() + 1));
      EXPECT_EQ(d[13], Byte((length + 31999) / 32000));
      // The added 2 is the segment's length field, which the marker list does not count. A full
      // chunk is 32000 + 14 + 2 = 32016.
      lengths.push_back(parts.markers.GetMarkerLength(i) + 2);
    }
  // The remainder plus the same 16 bytes: 100000 would leave 4000, so 4016. Exactly four lengths
  // are expected, which also shows that the stale chunk was left out.
  const Integer last = Integer(length % 32000) + 16;
  EXPECT_EQ(lengths, (std::vector<Integer>{32016, 32016, 32016, last}));

  bwtest::WriteFileBytes(dir.file("icc.jpg"), bytes);
  MustRun("exiftool -b -icc_profile " + Quote(dir.file("icc.jpg")) + " > " + Quote(dir.file("p.icc")));
  EXPECT_EQ(bwtest::ReadFileBytes(dir.file("p.icc")), std::vector<uint8_t>(profile, profile + length));

  // Our reader assembles the same profile.
  TIOParamsVals read;
  jpegtest::Decode(bytes, read);
  const TPxICC& icc = read.InputICCProfile();
  EXPECT_EQ(std::vector<Byte>(icc.Raw(), icc.Raw() + icc.RawLength()), std::vector<Byte>(profile, profile + length));
}

// Accepts at most Limit bytes in all.
class LimitedStream : public TMemoryStream {
 public:
  explicit LimitedStream(Int64 limit) : limit_(limit) {}
  // A write that crosses the limit is taken in part and returns the smaller count: with a limit of
  // 1000 and 900 bytes held, a request for 200 stores 100. Later writes return 0, as a full disk
  // would.
  Int64 Write(const void* buffer, Int64 count) override {
    const Int64 n = std::max<Int64>(0, std::min(count, limit_ - Size()));
    return n ? TMemoryStream::Write(buffer, n) : 0;
  }

 private:
  Int64 limit_;
};

TEST(JpegWriter, ShortWritesAndUserAbortLeaveAnIncompleteStreamAndTheAbortFlag) {
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(300, 300));
  struct Case {
    Int64 limit;
    int abort_at;  // percentage at which the progress callback aborts; -1 never
  };
  // No byte accepted, a stop part-way through the file, and a limit far above the file's size, so
  // that only the callback can stop the third run.
  for (const Case& c : {Case{0, -1}, Case{1000, -1}, Case{1 << 30, 40}}) {
    LimitedStream out(c.limit);
    TIOParamsVals params;
    // The highest quality makes the file far larger than 1000 bytes, so the second case does run
    // into its limit.
    params.SetJPEG_Quality(100);
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    std::vector<Integer> seen;
    progress.fOnProgress = [&](void*, Integer per) {
      seen.push_back(per);
      if (c.abort_at >= 0 && per >= c.abort_at) abort = true;
    };
    // A failed write and a user's abort are reported through the flag alone, unlike the library
    // errors tested further down.
    EXPECT_NO_THROW(EncodeJpeg(out, bitmap, params, progress));
    EXPECT_TRUE(abort.load()) << c.limit;
    const Byte* m = out.Memory();
    // The size is tested first because the stream may be empty, as with the limit of 0. FF D9 is
    // the end-of-image marker, which a file cut short must not carry.
    const bool ends_with_eoi = out.Size() >= 2 && m[out.Size() - 2] == 0xFF && m[out.Size() - 1] == 0xD9;
    EXPECT_FALSE(ends_with_eoi) << c.limit;
    EXPECT_LE(out.Size(), c.limit);
    // The callback's last report must stay below 100, so an aborted run never looks finished.
    if (c.abort_at >= 0) EXPECT_LT(seen.back(), 100);
  }
}

TEST(JpegWriter, ReportsEveryPercentageOnceAndFinishesAtHundred) {
  // With 250 rows there are more rows than percentages, so several rows fall on the same value and
  // the repeats have to be held back.
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(20, 250));
  TIOParamsVals params;
  TMemoryStream out;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  std::vector<Integer> seen;
  progress.fOnProgress = [&](void*, Integer per) { seen.push_back(per); };
  EncodeJpeg(out, bitmap, params, progress);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // In a sorted list equal values are neighbours, so finding no equal pair means that no
  // percentage was reported twice.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(JpegWriter, EmptyImageWritesNothingAndLibraryErrorsPassAsJpegException) {
  TIOParamsVals params;
  TMemoryStream out;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  TPxBitmap empty;
  // An empty bitmap raises no exception: the flag is set and the stream stays untouched.
  EncodeJpeg(out, empty, params, progress);
  EXPECT_TRUE(abort.load());
  EXPECT_EQ(out.Size(), 0);

  // A marker longer than a segment can hold is refused by the library.
  abort = false;
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(8, 8));
  // 65535 is the largest count a Word holds, so the cast below loses nothing. A segment's 16-bit
  // length field counts its own two bytes, which leaves room for 65533 bytes of data at most.
  const std::vector<Byte> huge(65535, 'x');
  params.JPEG_MarkerList().AddMarker(JPEG_COM, huge.data(), Word(huge.size()));
  try {
    EncodeJpeg(out, bitmap, params, progress);
    ADD_FAILURE() << "no exception";
  } catch (const EPxJpegException& e) {
    // The text is the library's own message, passed on unchanged.
    EXPECT_EQ(e.Message(), "Bogus marker length");
  }
  // The flag is set along with the exception, so a caller that looks only at the flag sees the
  // failure too.
  EXPECT_TRUE(abort.load());
}

}  // namespace
