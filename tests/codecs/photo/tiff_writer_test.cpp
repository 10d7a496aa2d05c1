// The TIFF writer: for every pixel format and compression, a file libtiff reads without a
// word of complaint and that ImageMagick decodes to the pixels written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_tag_list.h"
#include "imagebase/cms/cms_convert.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"

namespace {

using tifftest::Samples;

// One request to the writer together with the way its output is judged. name, pf, colors and alpha
// describe the picture, the fields down to fill_order become writer parameters, and the rest
// choose the reference samples and the tolerance. The defaults stand for an uncompressed 8-bit RGB
// page, so a case names only what differs. Designated initialisers must follow declaration order,
// so moving a field can break the cases below.
struct MatrixCase {
  std::string name;
  TPxPixelFormat pf;
  int colors = 200;
  bool alpha = false;
  Integer bits = 8, spp = 3;
  TIOTIFFPhotometInterpret photo = ioTIFF_RGB;
  TIOTIFFCompression comp = ioTIFF_UNCOMPRESSED;
  TIOJPEGColorspace jpeg = ioJPEG_YCbCr;
  Integer fill_order = 1;
  Samples samples = Samples::Rgb8;
  // Largest and mean difference allowed between what ImageMagick decodes and the picture.
  int max_diff = 0;
  // Zero in both limits demands an exact match.
  double mean_diff = 0;
  // How the writer must see the picture: as written, or as its gray or its CMYK inks.
  enum { AsIs, JpegGray, ConvertedCmyk } expect = AsIs;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the object's
// raw bytes.
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

const char* CompressionName(TIOTIFFCompression c) {
  // Indexed by the enum value, so the order here has to follow TIOTIFFCompression.
  static const char* names[] = {"none", "ccitt1d", "g3_1d", "g3_2d", "g4", "lzw", "oldjpeg", "jpeg", "packbits", "zip", "deflate", "unknown"};
  return names[c];
}

std::vector<MatrixCase> Matrix() {
  std::vector<MatrixCase> m;
  auto add = [&m](MatrixCase c, std::initializer_list<TIOTIFFCompression> comps) {
    // The name is rebuilt from this copy each round. Otherwise the suffixes would pile up, as in
    // rgb24_none_lzw instead of rgb24_lzw.
    const std::string base = c.name;
    for (TIOTIFFCompression comp : comps) {
      c.comp = comp;
      c.name = base + "_" + CompressionName(comp);
      m.push_back(c);
    }
  };
  // These give back the coded bytes exactly, so a case using them needs a tolerance only when its
  // pixel format itself loses detail.
  const auto lossless = {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE};
  add({.name = "rgb24", .pf = px24RGB}, lossless);
  add({.name = "rgba", .pf = px24RGB, .alpha = true, .samples = Samples::Rgba8},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS});
  // Deflate pages carry no alpha sample: the colours alone are written.
  add({.name = "rgba_alpha_dropped", .pf = px24RGB, .alpha = true}, {ioTIFF_ZIP});
  add({.name = "gray8", .pf = px8g, .bits = 8, .spp = 1, .photo = ioTIFF_BLACKISZERO}, lossless);
  // Four bits hold 16 levels, which lie 255 / 15 = 17 apart when scaled back to 8 bits. The
  // nearest level is then at most 8 away from the original, just inside the limit of 9.
  add({.name = "gray4", .pf = px8g, .bits = 4, .spp = 1, .photo = ioTIFF_BLACKISZERO, .max_diff = 9, .mean_diff = 5},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW});
  add({.name = "gray16", .pf = px16g, .bits = 16, .spp = 1, .photo = ioTIFF_BLACKISZERO, .samples = Samples::Rgb16},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_ZIP});
  add({.name = "rgb48", .pf = px48RGB, .bits = 16, .samples = Samples::Rgb16},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS, ioTIFF_ZIP});
  add({.name = "palette8", .pf = px8p, .bits = 8, .spp = 1, .photo = ioTIFF_RGBPALETTE},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS, ioTIFF_ZIP});
  // Sixteen colours are the most that a 4-bit index can address.
  add({.name = "palette4", .pf = px8p, .colors = 16, .bits = 4, .spp = 1, .photo = ioTIFF_RGBPALETTE},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_PACKBITS});
  // Three colours need two bits and leave the fourth index unused.
  add({.name = "palette2", .pf = px8p, .colors = 3, .bits = 2, .spp = 1, .photo = ioTIFF_RGBPALETTE},
      {ioTIFF_UNCOMPRESSED});
  add({.name = "cmyk", .pf = pxCMYK, .bits = 8, .spp = 4, .photo = ioTIFF_CMYK, .samples = Samples::Cmyk8}, lossless);
  // No tolerance is given although the colours are converted: ExpectedSamples makes its reference
  // inks with the platform's own conversion, and the page must match them exactly.
  add({.name = "rgb_as_cmyk", .pf = px24RGB, .bits = 8, .spp = 4, .photo = ioTIFF_CMYK, .samples = Samples::Cmyk8,
       .expect = MatrixCase::ConvertedCmyk},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW});
  // Going to 8-bit Lab and back rounds twice, so small differences are allowed. The reference
  // stays the original RGB picture.
  add({.name = "rgb_as_lab", .pf = px24RGB, .photo = ioTIFF_CIELAB, .max_diff = 24, .mean_diff = 3},
      {ioTIFF_UNCOMPRESSED, ioTIFF_LZW});
  // Two photometric values, two fill orders and eight compressions make 32 bilevel cases. Each
  // must decode to the same picture, whichever way its bits are stored.
  for (TIOTIFFPhotometInterpret photo : {ioTIFF_WHITEISZERO, ioTIFF_BLACKISZERO})
    for (Integer fill : {1, 2})
      add({.name = std::string(photo == ioTIFF_WHITEISZERO ? "bilevel_wiz" : "bilevel_biz") + "_fill" + std::to_string(fill),
           .pf = px1g, .bits = 1, .spp = 1, .photo = photo, .fill_order = fill},
          {ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX, ioTIFF_LZW,
           ioTIFF_PACKBITS, ioTIFF_ZIP});
  // A colour picture asked for fax coding is written as it is, uncompressed.
  add({.name = "rgb24_fax_refused", .pf = px24RGB}, {ioTIFF_G4FAX, ioTIFF_G3FAX2D});
  // JPEG is lossy and single samples near sharp edges can be far off, so the maximum catches only
  // gross errors and the mean does the real judging.
  for (auto [space, label] : {std::pair{ioJPEG_YCbCr, "ycbcr"}, {ioJPEG_RGB, "rgb"}, {ioJPEG_YCbCrK, "ycck_as_rgb"}})
    add({.name = std::string("jpeg_") + label, .pf = px24RGB, .jpeg = space, .max_diff = 128, .mean_diff = 6},
        {ioTIFF_JPEG});
  // Old-style JPEG pages are YCbCr whatever colour space is asked for.
  for (auto [space, label] : {std::pair{ioJPEG_YCbCr, "ycbcr"}, {ioJPEG_RGB, "rgb_as_ycbcr"}})
    add({.name = std::string("oldjpeg_") + label, .pf = px24RGB, .jpeg = space, .max_diff = 128, .mean_diff = 6},
        {ioTIFF_OLDJPEG});
  // The picture and the samples stay three-channel; only the reference is reduced to gray, with
  // the same value in all three channels.
  add({.name = "jpeg_gray", .pf = px24RGB, .jpeg = ioJPEG_GRAYLEV, .max_diff = 128, .mean_diff = 6,
       .expect = MatrixCase::JpegGray},
      {ioTIFF_JPEG});
  add({.name = "jpeg_from_gray8", .pf = px8g, .bits = 8, .spp = 1, .photo = ioTIFF_BLACKISZERO, .max_diff = 128,
       .mean_diff = 6},
      {ioTIFF_JPEG});
  // samples is left at Rgb8, so both sides are compared after conversion to RGB, not ink by ink.
  // The mean limit is wider than for the other JPEG cases.
  add({.name = "jpeg_from_cmyk", .pf = pxCMYK, .bits = 8, .spp = 4, .photo = ioTIFF_CMYK, .max_diff = 128, .mean_diff = 10},
      {ioTIFF_JPEG});
  return m;
}

// Builds the samples a correct decoder should return for the case. Any colour change the writer is
// expected to make is applied to the picture first, and tifftest::Expected then lays the result
// out.
bwtest::PnmImage ExpectedSamples(const MatrixCase& c, const TPxBitmap& picture) {
  switch (c.expect) {
    case MatrixCase::JpegGray: {
      // The JPEG library's own luminance weights.
      bwtest::PnmImage p = tifftest::Expected(picture, c.samples);
      // Steps by whole pixels, which needs a samples kind with three channels.
      for (size_t i = 0; i < p.samples.size(); i += 3) {
        // The weights add up to 1000, and the 500 rounds to nearest. Pure red gives (299 * 255 +
        // 500) / 1000 = 76, and white stays 255.
        const int y = (299 * p.samples[i] + 587 * p.samples[i + 1] + 114 * p.samples[i + 2] + 500) / 1000;
        p.samples[i] = p.samples[i + 1] = p.samples[i + 2] = uint16_t(y);
      }
      return p;
    }
    case MatrixCase::ConvertedCmyk: {
      TPxBitmap cmyk;
      cmyk.Allocate(picture.Width(), picture.Height(), pxCMYK);
      // Each row goes from blue-first bytes to stored inks. Expected then turns those into ink
      // amounts, exactly as it does for a picture that was CMYK from the start.
      for (int y = 0; y < picture.Height(); ++y)
        ConvertScanlineColors(const_cast<Byte*>(picture.GetScanLine(y)), pxcmsBGR, cmyk.GetScanLine(y), pxcmsCMYK,
                              picture.Width(), nullptr);
      return tifftest::Expected(cmyk, c.samples);
    }
    default:
      // Without this conversion, Expected would put cyan, magenta and yellow into the three RGB
      // channels and drop black.
      if (picture.PixelFormat() == pxCMYK && c.samples == Samples::Rgb8) {
        TPxBitmap rgb;
        EXPECT_TRUE(PxConvertBitmap(picture, rgb, px24RGB));
        return tifftest::Expected(rgb, c.samples);
      }
      // Alpha is compared only when the case asks for Rgba8; an alpha picture whose page drops it
      // is judged on its colours.
      return tifftest::Expected(picture, c.alpha && c.samples != Samples::Rgba8 ? Samples::Rgb8 : c.samples);
  }
}

class WriterMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(WriterMatrix, LibtiffReadsItCleanAndImageMagickDecodesThePixels) {
  const MatrixCase& c = GetParam();
  // Neither side is a round number. A 1-bit row of 53 pixels fills 7 bytes with 3 bits to spare, a
  // 4-bit row ends in half a byte, and 37 rows do not divide into the 3 strips asked for below.
  TPxBitmap picture = tifftest::Picture(c.pf, 53, 37, c.colors, c.alpha);
  TIOParamsVals params;
  params.SetBitsPerSample(c.bits);
  params.SetSamplesPerPixel(c.spp);
  params.SetTIFF_PhotometInterpret(c.photo);
  params.SetTIFF_Compression(c.comp);
  params.SetTIFF_JPEGColorSpace(c.jpeg);
  params.SetTIFF_FillOrder(c.fill_order);
  params.SetTIFF_StripCount(3);
  const tifftest::Written w = tifftest::Encode(&picture, params);
  ASSERT_FALSE(w.aborted);
  // A new file holding one page; the failure tests further down get 0 here.
  ASSERT_EQ(w.result, 1);

  // The compression asked for is the one written (fax coding only takes one-bit pages).
  tifftest::Directory dir0;
  tifftest::LoadDirectory(w.bytes, 0, dir0);
  // The range test relies on the four fax codings being neighbours in the enum.
  const bool fax_refused = c.pf != px1g && c.comp >= ioTIFF_CCITT1D && c.comp <= ioTIFF_G4FAX;
  // Values of the Compression tag, indexed by the enum. Both Group 3 kinds share 3, told apart by
  // the Group 3 options tag, and both deflate kinds are written as 32946.
  static const Integer kTag[] = {1, 2, 3, 3, 4, 5, 6, 7, 32773, 32946, 32946};
  EXPECT_EQ(dir0.Int(259), fax_refused ? 1 : kTag[c.comp]);

  bwtest::TempDir dir;
  const std::string path = dir.file("out.tif");
  bwtest::WriteFileBytes(path, w.bytes);
  // libtiff warns about every old-style JPEG page whatever it holds (it reads them all
  // the same); every other page must pass without a word.
  if (c.comp != ioTIFF_OLDJPEG) {
    const tifftest::ToolReport info = tifftest::TiffInfo(path);
    EXPECT_EQ(info.exit_code, 0) << info.out;
    // A warning need not change the exit status, so the text is searched as well.
    EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("Error"), std::string::npos) << info.out;
  }

  const bwtest::PnmImage expected = ExpectedSamples(c, picture);
  // The libtiff route returns 8-bit RGB, so an old-style JPEG case has to keep samples at Rgb8.
  const bwtest::PnmImage decoded = c.comp == ioTIFF_OLDJPEG ? tifftest::LibtiffRgbSamples(path)
                                                             : tifftest::ImageMagickSamples(path, c.samples);
  // Size is checked first, because the flat sample arrays say nothing about row length: 53 x 37
  // and 37 x 53 hold equally many.
  ASSERT_EQ(decoded.width, expected.width);
  ASSERT_EQ(decoded.height, expected.height);
  const bwtest::SampleDiff d = bwtest::CompareSamples(decoded.samples, expected.samples);
  ASSERT_TRUE(d.comparable);
  EXPECT_LE(d.max, c.max_diff);
  EXPECT_LE(d.mean, c.mean_diff);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(TiffWriter, WriterMatrix, ::testing::ValuesIn(Matrix()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

using tifftest::Directory;

// Everything one tag test needs. picture comes first so that Page p{picture} sets it and leaves
// the other members at their defaults. written stays next to dir because the data positions in the
// directory entries are offsets into its bytes.
struct Page {
  TPxBitmap picture;
  TIOParamsVals params;
  tifftest::Written written;
  Directory dir;
};

// Writes the picture with the parameters set by `setup` and loads the page's directory.
void WritePage(Page& p, const std::function<void(TIOParamsVals&)>& setup) {
  setup(p.params);
  p.written = tifftest::Encode(&p.picture, p.params);
  // A failed ASSERT returns from this helper only; the calling test carries on with whatever the
  // page holds.
  ASSERT_FALSE(p.written.aborted);
  tifftest::LoadDirectory(p.written.bytes, 0, p.dir);
  ASSERT_TRUE(p.dir.ok);
}

TEST(TiffWriterTags, FaxPageCarriesTheFaxTagsAndBlackAsOne) {
  Page p{tifftest::Picture(px1g, 40, 20)};
  WritePage(p, [](TIOParamsVals& q) {
    q.SetBitsPerSample(1), q.SetSamplesPerPixel(1), q.SetTIFF_PhotometInterpret(ioTIFF_WHITEISZERO);
    q.SetTIFF_Compression(ioTIFF_G4FAX), q.SetTIFF_FillOrder(2);
  });
  // In order: Group 4 coding, WhiteIsZero, the first pixel in the lowest bit, one plane, no
  // damaged fax rows, and no Group 4 options.
  EXPECT_EQ(p.dir.Int(259), 4);
  EXPECT_EQ(p.dir.Int(262), 0);
  EXPECT_EQ(p.dir.Int(266), 2);
  EXPECT_EQ(p.dir.Int(284), 1);
  EXPECT_EQ(p.dir.Int(327), 0);
  EXPECT_EQ(p.dir.Int(293), 0);
  // Group 3 options belong to Group 3 pages alone: libtiff warns about them elsewhere.
  EXPECT_FALSE(p.dir.Has(292));
  // The caller's bitmap is left as it was although the coded bits are inverted.
  EXPECT_EQ(tifftest::Expected(p.picture, tifftest::Samples::Rgb8).samples,
            tifftest::Expected(tifftest::Picture(px1g, 40, 20), tifftest::Samples::Rgb8).samples);
}

TEST(TiffWriterTags, OneDimensionalGroup3PageSaysSo) {
  Page p{tifftest::Picture(px1g, 40, 20)};
  WritePage(p, [](TIOParamsVals& q) {
    q.SetBitsPerSample(1), q.SetSamplesPerPixel(1), q.SetTIFF_PhotometInterpret(ioTIFF_BLACKISZERO);
    q.SetTIFF_Compression(ioTIFF_G3FAX1D);
  });
  EXPECT_EQ(p.dir.Int(259), 3);
  // Bit 0 of the Group 3 options marks two-dimensional coding, so 0 declares the page
  // one-dimensional.
  EXPECT_EQ(p.dir.Int(292), 0);
  EXPECT_FALSE(p.dir.Has(293));
  EXPECT_EQ(p.dir.Int(262), 0);  // fax pages are always WhiteIsZero
}

TEST(TiffWriterTags, PaletteAskedForJpegIsUncompressedWithAFullColorMap) {
  Page p{tifftest::Picture(px8p, 30, 10, 16)};
  WritePage(p, [](TIOParamsVals& q) {
    q.SetBitsPerSample(4), q.SetSamplesPerPixel(1), q.SetTIFF_PhotometInterpret(ioTIFF_RGBPALETTE);
    q.SetTIFF_Compression(ioTIFF_JPEG);
  });
  // JPEG cannot hold palette indices, so the page falls back to no compression and keeps its 4-bit
  // indices.
  EXPECT_EQ(p.dir.Int(259), 1);
  EXPECT_EQ(p.dir.Int(262), 3);
  EXPECT_EQ(p.dir.Int(258), 4);
  // The map always has 2^4 = 16 entries per colour, with all the reds first, then the greens, then
  // the blues.
  EXPECT_EQ(GetTiffTagCount(p.dir.env, 320), 3u * 16);
  // The writer stores the compression it settled on in the caller's parameters, so reusing them
  // asks for that one.
  EXPECT_EQ(p.params.TIFF_Compression(), ioTIFF_UNCOMPRESSED);
  // Entry 5 of the picture's palette, each byte x 257.
  const TRGB c = p.picture.GetPalette(5);
  // Entry 5 sits at 5, 21 and 37. Its colours 9, 220 and 156 become 2313, 56540 and 40092; the
  // factor 257 takes 255 to 65535.
  EXPECT_EQ(GetTiffTagIntegerIndexed(p.dir.env, 320, 5, -1), c.r * 257);
  EXPECT_EQ(GetTiffTagIntegerIndexed(p.dir.env, 320, 16 + 5, -1), c.g * 257);
  EXPECT_EQ(GetTiffTagIntegerIndexed(p.dir.env, 320, 32 + 5, -1), c.b * 257);
}

// The values expected for one compression: samples per pixel, the ExtraSamples value and the
// predictor. An extra of -1 means the tag is absent, since that is the default Directory::Int
// returns.
struct AlphaCase {
  TIOTIFFCompression comp;
  Integer samples, extra, predictor;
};

TEST(TiffWriterTags, AlphaIsAFourthSampleWithoutPredictorExceptInDeflatePages) {
  for (const AlphaCase& c : {AlphaCase{ioTIFF_LZW, 4, 2, 1}, AlphaCase{ioTIFF_PACKBITS, 4, 2, 1},
                             AlphaCase{ioTIFF_UNCOMPRESSED, 4, 2, 1}, AlphaCase{ioTIFF_ZIP, 3, -1, 1}}) {
    // The colour count of 0 does no harm, as px24RGB pictures do not use it.
    Page p{tifftest::Picture(px24RGB, 30, 10, 0, true)};
    WritePage(p, [&](TIOParamsVals& q) { q.SetTIFF_Compression(c.comp); });
    EXPECT_EQ(p.dir.Int(277), c.samples) << c.comp;
    // ExtraSamples 2 is alpha that has not been multiplied into the colours.
    EXPECT_EQ(p.dir.Int(338), c.extra) << c.comp;
    // The default of 1 means no prediction, so leaving the tag out and writing 1 both pass.
    EXPECT_EQ(GetTiffTagInteger(p.dir.env, 317, 1), c.predictor) << c.comp;
    // BitsPerSample needs one value per sample, so the alpha sample must be counted here too.
    EXPECT_EQ(GetTiffTagCount(p.dir.env, 258), Cardinal(c.samples)) << c.comp;
  }
  Page opaque{tifftest::Picture(px24RGB, 30, 10)};
  WritePage(opaque, [](TIOParamsVals& q) { q.SetTIFF_Compression(ioTIFF_LZW); });
  // Without alpha, LZW does use horizontal differencing, which is predictor 2.
  EXPECT_EQ(opaque.dir.Int(317), 2);
  EXPECT_EQ(opaque.dir.Int(277), 3);
}

// height and strip_count are the request; rows_per_strip and strips are what the directory must
// then say.
struct StripCase {
  Integer height, strip_count, rows_per_strip, strips;
};

TEST(TiffWriterTags, StripsFollowTheStripCountAskedFor) {
  // 100 rows in 3 strips leave one row over; more strips than rows give a row per strip;
  // 0 asks for strips of about 512 KB (one, for a small page).
  for (const StripCase& c : {StripCase{100, 3, 33, 4}, StripCase{5, 9, 1, 5}, StripCase{40, 0, 40, 1},
                             StripCase{40, 1, 40, 1}}) {
    Page p{tifftest::Picture(px24RGB, 16, c.height)};
    WritePage(p, [&](TIOParamsVals& q) { q.SetTIFF_StripCount(c.strip_count); });
    EXPECT_EQ(p.dir.Int(278), c.rows_per_strip) << c.height << "/" << c.strip_count;
    // Offsets and byte counts need one entry per strip, the short last one included.
    EXPECT_EQ(GetTiffTagCount(p.dir.env, 273), Cardinal(c.strips));
    EXPECT_EQ(GetTiffTagCount(p.dir.env, 279), Cardinal(c.strips));
    // The last strip holds only the rows left over: 100 - 3 * 33 = 1 row of 16 * 3 = 48 bytes. The
    // sizes can be predicted because the rows are not compressed.
    EXPECT_EQ(GetTiffTagIntegerIndexed(p.dir.env, 279, c.strips - 1, -1),
              (c.height - (c.strips - 1) * c.rows_per_strip) * 16 * 3);
  }
}

TEST(TiffWriterTags, BigPagesAreCutIntoStripsOfAboutHalfAMegabyte) {
  Page p{tifftest::Picture(px24RGB, 1024, 600)};
  // Nothing is set, so the strip size comes from the parameters' default.
  WritePage(p, [](TIOParamsVals&) {});
  // 600 rows of 3,072 bytes: 3 strips of 200 rows.
  EXPECT_EQ(p.dir.Int(278), 200);
  // 1,843,200 bytes are about 3.5 times 512 KB, and three strips of 614,400 bytes are expected:
  // the target is approximate, not an upper limit.
  EXPECT_EQ(GetTiffTagCount(p.dir.env, 273), 3u);
}

TEST(TiffWriterTags, IptcIsWrittenAsWholeLongs) {
  Page p{tifftest::Picture(px24RGB, 8, 8)};
  WritePage(p, [](TIOParamsVals& q) { q.IPTC_Info().AddStringItem(2, 5, "Title"); });
  // Serialised again from the same parameters to get the exact bytes the page should contain.
  const std::vector<Byte> iptc = p.params.IPTC_Info().SaveToStandardBuffer(false);
  const TTIFFTAG* e = p.dir.Entry(33723);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->DataType, ttLong);
  // The byte count is rounded up to whole longs: 10 bytes would take 3 of them.
  EXPECT_EQ(e->DataNum, Cardinal((iptc.size() + 3) / 4));
  // Only the real bytes are compared; the padding up to the last whole long is left out.
  EXPECT_EQ(0, std::memcmp(p.written.bytes.data() + e->DataPos, iptc.data(), iptc.size()));
}

TEST(TiffWriterTags, DescriptionResolutionAndPagePlaceWithoutExif) {
  Page p{tifftest::Picture(px24RGB, 8, 8)};
  WritePage(p, [](TIOParamsVals& q) {
    q.SetTIFF_ImageDescription("A harbour at dusk");
    q.SetDpiX(300), q.SetDpiY(150);
    q.SetTIFF_DocumentName("doc"), q.SetTIFF_PageName("page one");
    q.SetTIFF_PageNumber(2), q.SetTIFF_PageCount(5);
    q.SetTIFF_XPos(12), q.SetTIFF_NewSubfileType(2);
    q.SetXMP_Info("<x:xmpmeta/>");
  });
  EXPECT_EQ(GetTiffTagString(p.dir.env, 270, true), "A harbour at dusk");
  EXPECT_DOUBLE_EQ(GetTiffTagRational(p.dir.env, 282, 0), 300);
  EXPECT_DOUBLE_EQ(GetTiffTagRational(p.dir.env, 283, 0), 150);
  // Resolution unit 2 is the inch, which makes the two values above dots per inch.
  EXPECT_EQ(p.dir.Int(296), 2);
  EXPECT_EQ(GetTiffTagString(p.dir.env, 269, true), "doc");
  EXPECT_EQ(GetTiffTagString(p.dir.env, 285, true), "page one");
  // One tag holds both numbers, the page first and the total second.
  EXPECT_EQ(GetTiffTagIntegerIndexed(p.dir.env, 297, 0, -1), 2);
  EXPECT_EQ(GetTiffTagIntegerIndexed(p.dir.env, 297, 1, -1), 5);
  EXPECT_DOUBLE_EQ(GetTiffTagRational(p.dir.env, 286, 0), 12);
  // Only the horizontal position was set, so the vertical one must not appear with a made-up
  // value.
  EXPECT_FALSE(p.dir.Has(287));
  EXPECT_EQ(p.dir.Int(254), 2);
  EXPECT_EQ(GetTiffTagString(p.dir.env, 700, false), "<x:xmpmeta/>");
  EXPECT_FALSE(p.dir.Has(34665));
  // Entries are sorted and out-of-line values start at even offsets.
  for (size_t i = 1; i < p.dir.env.IFD.size(); ++i) EXPECT_LT(p.dir.env.IFD[i - 1].IdTag, p.dir.env.IFD[i].IdTag);
  // Values of up to 4 bytes sit in the entry itself and have no position to check. The Int64
  // factor keeps a large count from overflowing the product.
  for (const TTIFFTAG& t : p.dir.env.IFD)
    if (TiffTagTypeSize(t.DataType) * Int64(t.DataNum) > 4 && t.IdTag != 273) EXPECT_EQ(t.DataPos % 2, 0u) << t.IdTag;
}

// A rational is written as the fraction that gives its value back: one read from a file as
// the file's own terms (in lowest terms), a RATIONAL's terms up to 2^32 - 1, and a negative
// value, which no RATIONAL holds, as an SRATIONAL.
TEST(TiffWriterTags, RationalsGiveTheirValueBack) {
  // value and is_signed go to the tag list; type, num and den are what it must store.
  struct Case {
    Double value;
    bool is_signed;
    Word type;
    Int64 num, den;
  };
  // Fractions are reduced: 499038 / 65536 is halved to 249519 / 32768. A negative value becomes an
  // SRATIONAL even when is_signed is false, and 3e9 with is_signed set is held at the largest
  // signed numerator, 2147483647.
  const Case cases[] = {
      {13043 / 1000000.0, false, ttRational, 13043, 1000000},
      {499038 / 65536.0, false, ttRational, 249519, 32768},
      {1 / 2766694112.0, false, ttRational, 1, 2766694112},
      {4000000000 / 3.0, false, ttRational, 4000000000, 3},
      {299.9994, false, ttRational, 1499997, 5000},
      {0.1, false, ttRational, 1, 10},
      {-32 / 3.0, true, ttSRational, -32, 3},
      {-2.5, false, ttSRational, -5, 2},
      {3e9, true, ttSRational, 2147483647, 1},
      {0, false, ttRational, 0, 1},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    TAbortFlag aborting{false};
    TProgressRec progress;
    progress.Aborting = &aborting;
    TTiffTagList list(stream, progress);
    // Adding the tag writes its 8 value bytes to the stream at once and records where they start,
    // so no directory has to be written before they can be read back.
    list.AddTiffTagRational(282, c.value, c.is_signed);
    ASSERT_EQ(list.Tags().size(), 1u);
    const TTIFFTAG& t = list.Tags()[0];
    EXPECT_EQ(t.DataType, c.type) << c.value;
    const Byte* at = static_cast<const Byte*>(stream.Memory()) + t.DataPos;
    const Cardinal num = tiff_bytes::Get32(at, true), den = tiff_bytes::Get32(at + 4, true);
    // The terms are read as unsigned. A numerator of -32 arrives as 4294967264 and has to pass
    // through the signed type, while 4000000000 in a RATIONAL must not.
    EXPECT_EQ(c.type == ttSRational ? Int64(Integer(num)) : Int64(num), c.num) << c.value;
    EXPECT_EQ(Int64(den), c.den) << c.value;
  }
}

// A stream that accepts only so many bytes.
class ShortStream : public TMemoryStream {
 public:
  // The limit is a position in the stream, not a total of bytes written.
  explicit ShortStream(Int64 limit) : limit_(limit) {}
  Int64 Write(const void* buffer, Int64 count) override {
    // Room is measured from the current position, so earlier bytes can still be rewritten after
    // seeking back. Past the limit it stays at 0 instead of going negative.
    const Int64 room = std::max<Int64>(0, limit_ - Position());
    // Returns the shorter count without raising an error, as a full disk would, so the writer has
    // to notice the difference itself.
    return TMemoryStream::Write(buffer, std::min(count, room));
  }

 private:
  Int64 limit_;
};

TEST(TiffWriterFailures, ShortWritesAbortWithoutADirectory) {
  for (TIOTIFFCompression comp : {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_ZIP, ioTIFF_PACKBITS}) {
    TPxBitmap picture = tifftest::Picture(px24RGB, 64, 64);
    TIOParamsVals params;
    params.SetTIFF_Compression(comp);
    // The raw pixels take 64 * 64 * 3 = 12,288 bytes, so writing stops well before the page is
    // complete.
    ShortStream stream(2000);
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    EXPECT_EQ(EncodeTiff(stream, false, &picture, params, progress), 0) << comp;
    EXPECT_TRUE(abort.load()) << comp;
    // The reserved header was never filled in: no reader takes the bytes for a TIFF.
    Byte head[2] = {};
    stream.SetPosition(0);
    stream.Read(head, 2);
    EXPECT_NE(head[0], 'I') << comp;
  }
}

TEST(TiffWriterFailures, InsertIntoWhatIsNotALittleEndianTiffWritesNothing) {
  TPxBitmap picture = tifftest::Picture(px24RGB, 8, 8);
  // The first target is a big-endian TIFF header with its directory at offset 8, the second the
  // start of a GIF.
  for (const std::vector<uint8_t>& target :
       {std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0}, std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}}) {
    TIOParamsVals params;
    const tifftest::Written w = tifftest::Encode(&picture, params, &target);
    EXPECT_TRUE(w.aborted);
    EXPECT_EQ(w.result, 0);
    // Encode copies the target into the stream first, so equality shows that nothing was
    // overwritten or appended.
    EXPECT_EQ(w.bytes, target);
  }
}

TEST(TiffWriterFailures, WithoutAnLzwCoderThePageIsWrittenUncompressed) {
  const TIOParamsVals first_use;  // the layer's own set-up is done before the coder is saved
  TPxGlobalSettings& global = PxGlobalSettings();
  // The slot is shared by the whole process, so it is saved here and put back for the tests that
  // follow.
  const TTIFFLZWCompFunc installed = global.DefTIFF_LZWCOMPFUNC;
  global.DefTIFF_LZWCOMPFUNC = nullptr;
  Page p{tifftest::Picture(px24RGB, 8, 8)};
  // The coder is cleared in the page's own parameters as well as in the global slot, so neither
  // place can supply one.
  WritePage(p, [](TIOParamsVals& q) { q.SetTIFF_LZWCompFunc(nullptr), q.SetTIFF_Compression(ioTIFF_LZW); });
  // Restored before the checks. WritePage returns here even when one of its own assertions fails,
  // so the slot is put back in that case too.
  global.DefTIFF_LZWCOMPFUNC = installed;
  EXPECT_EQ(p.dir.Int(259), 1);
  // The predictor goes with the LZW coding, so the fallback page must not claim one.
  EXPECT_FALSE(p.dir.Has(317));
}

TEST(TiffWriterFailures, AnEmptyBitmapIsRefused) {
  TPxBitmap empty;
  TIOParamsVals params;
  const tifftest::Written w = tifftest::Encode(&empty, params);
  // The refusal shows both ways, in the abort flag and in a result of 0.
  EXPECT_TRUE(w.aborted);
  EXPECT_EQ(w.result, 0);
}

TEST(TiffWriterProgress, ReportsEachRowBeforeItIsWritten) {
  TPxBitmap picture = tifftest::Picture(px24RGB, 8, 4);
  TIOParamsVals params;
  TMemoryStream out;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  std::vector<Integer> reported;
  // Each report is row * 100 / height. Four rows give 0, 25, 50 and 75, and 100 is not sent
  // because no row follows the last one.
  progress.fOnProgress = [&](void*, Integer per) { reported.push_back(per); };
  EncodeTiff(out, false, &picture, params, progress);
  EXPECT_EQ(reported, (std::vector<Integer>{0, 25, 50, 75}));
}

TEST(TiffWriterProgress, AUserAbortStopsTheRowsAndWritesNoDirectory) {
  TPxBitmap picture = tifftest::Picture(px24RGB, 8, 40);
  TIOParamsVals params;
  TMemoryStream out;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.fOnProgress = [&](void*, Integer per) {
    // With 40 rows, 50 is first reached at row 20, halfway down. A full page would need the 8-byte
    // header and 960 bytes of pixels, 968 in all, and the stream must end up shorter than that.
    if (per >= 50) abort = true;
  };
  EXPECT_EQ(EncodeTiff(out, false, &picture, params, progress), 0);
  // Header reserved, nothing past the rows that were written.
  EXPECT_LT(out.Size(), 8 + 40 * 8 * 3);
}

}  // namespace
