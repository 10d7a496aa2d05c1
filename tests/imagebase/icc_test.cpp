// ICC profiles: header fields against exiftool, parsing of damaged profiles, the stream
// forms, and row and bitmap transforms against ImageMagick's conversion.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imagebase/cms/icc.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

// Copies the built-in profile into an owned vector, so that a test can cut or damage it and
// compare it by value without touching the shared bytes.
std::vector<Byte> BuiltinBytes() {
  size_t n = 0;
  const Byte* p = BuiltinCmykProfileBytes(n);
  return std::vector<Byte>(p, p + n);
}

// Stores the high byte first, through shifts of 24, 16, 8 and 0: the value 1000 becomes 00 00 03
// E8. It overwrites in place and never grows the vector, so at + 4 must not exceed its size.
void PutBE32(std::vector<Byte>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = Byte(v >> (24 - 8 * i));
}

// A minimal profile: header, a tag table with "desc" and "cprt", their texts.
std::vector<Byte> SmallProfile(const std::string& desc, const std::string& cprt) {
  // 128 header bytes, a 4-byte tag count and two 12-byte table entries make 156 bytes, so the
  // first text starts at offset 156. Header fields that are not set below stay zero.
  std::vector<Byte> p(132 + 24, 0);
  // Fills two neighbouring 4-byte signatures at once, the data colour space at 16 and the
  // connection space at 20. The length of 8 leaves out the literal's zero byte.
  std::memcpy(&p[16], "RGB XYZ ", 8);
  PutBE32(p, 128, 2);
  // The offset is taken from p.size() before the data is appended, because that is where the data
  // will begin. With "Desk" the first block takes 12 + 4 + 1 = 17 bytes, so the second one starts
  // at 173.
  auto add_tag = [&](size_t entry, const char* sig, const std::vector<Byte>& data) {
    std::memcpy(&p[132 + entry * 12], sig, 4);
    PutBE32(p, 132 + entry * 12 + 4, uint32_t(p.size()));
    PutBE32(p, 132 + entry * 12 + 8, uint32_t(data.size()));
    p.insert(p.end(), data.begin(), data.end());
  };
  // The text length is a big-endian number counting the closing zero, and just its low byte is
  // filled in here. It therefore matches the text up to 254 characters; the tag size in the table
  // carries the full length in any case.
  std::vector<Byte> d = {'d', 'e', 's', 'c', 0, 0, 0, 0, 0, 0, 0, Byte(desc.size() + 1)};
  d.insert(d.end(), desc.begin(), desc.end());
  d.push_back(0);
  add_tag(0, "desc", d);
  std::vector<Byte> c = {'t', 'e', 'x', 't', 0, 0, 0, 0};
  c.insert(c.end(), cprt.begin(), cprt.end());
  c.push_back(0);
  add_tag(1, "cprt", c);
  // The total size goes in last because each added tag makes the profile longer.
  PutBE32(p, 0, uint32_t(p.size()));
  return p;
}

TEST(IccProfile, HeaderFieldsAgreeWithExiftool) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  bwtest::TempDir dir;
  const std::string file = dir.file("builtin.icc");
  bwtest::WriteFileBytes(file, BuiltinBytes());
  TPxICC icc;
  icc.LoadFromFile(file);
  ASSERT_TRUE(icc.IsValid());
  // With -s3 exiftool prints bare values, one to a line in the order asked for, so both texts
  // joined by newlines can be compared with its whole output.
  const std::string want = bwtest::Run("exiftool -s3 -ProfileDescription -ProfileCopyright " + Quote(file)).out;
  EXPECT_EQ(icc.Description() + "\n" + icc.Copyright() + "\n", want);
  EXPECT_EQ(icc.InputColorSpace(), "CMYK");
  // Colour space signatures are four characters wide, and the padding space is kept.
  EXPECT_EQ(icc.OutputColorSpace(), "Lab ");
}

// Each case changes one thing in a small profile, so the expected pair of texts also shows how far
// a single fault spreads. An unusable text comes back empty, not shortened.
TEST(IccProfile, HeaderTextsAreBoundedByTheirTagsAndTheProfile) {
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    std::string desc, cprt;
  };
  std::vector<Case> cases;
  cases.push_back({"whole", SmallProfile("Desk", "Mine"), "Desk", "Mine"});
  auto long_desc = SmallProfile(std::string(1200, 'd'), "Mine");
  cases.push_back({"over-long text", long_desc, "", "Mine"});
  auto no_zero = SmallProfile("Desk", "Mine");
  no_zero.pop_back();  // the copyright text loses its zero byte at the end of the profile
  cases.push_back({"unterminated", no_zero, "Desk", ""});
  auto bad_offset = SmallProfile("Desk", "Mine");
  // 132 + 4 is the offset field of the first entry. In 32 bits, 0xFFFFFFF0 plus the tag's 17 bytes
  // wraps round to 1, so a bounds check on the plain sum would let it through. The second text is
  // expected to be empty as well.
  PutBE32(bad_offset, 132 + 4, 0xFFFFFFF0);
  cases.push_back({"offset outside", bad_offset, "", ""});
  auto bad_size = SmallProfile("Desk", "Mine");
  // This is the size field of the second entry. A tag as long as the whole profile that starts at
  // 173 must run past the end; the first text, read from an intact entry, survives.
  PutBE32(bad_size, 132 + 12 + 8, uint32_t(bad_size.size()));
  cases.push_back({"size past the end", bad_size, "Desk", ""});
  auto many_tags = SmallProfile("Desk", "Mine");
  // A thousand entries would need 132 + 12000 bytes while the profile has 186, yet the two real
  // entries are still read. One more entry, as in the next case, and the table is refused
  // altogether.
  PutBE32(many_tags, 128, 1000);
  cases.push_back({"table past the end", many_tags, "Desk", "Mine"});
  auto too_many = SmallProfile("Desk", "Mine");
  PutBE32(too_many, 128, 1001);
  cases.push_back({"more than 1000 tags", too_many, "", ""});
  for (auto& c : cases) {
    // Removes spare capacity, such as the byte left behind by pop_back, so that a read past the
    // last byte would leave the allocation where a memory checker can notice it.
    c.bytes.shrink_to_fit();
    const TIccHeaderInfo info = ParseProfileHeader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(info.Description, c.desc) << c.name;
    EXPECT_EQ(info.Copyright, c.cprt) << c.name;
    // The colour space sits in the fixed header, so no damage to the tags may affect it.
    EXPECT_EQ(info.InputColorSpace, "RGB ") << c.name;
  }
  // Every truncation and random damage of a real profile's first bytes.
  const auto real = BuiltinBytes();
  std::vector<Byte> head(real.begin(), real.begin() + 2048);
  for (size_t n = 0; n < head.size(); n += 7) {
    std::vector<Byte> cut(head.begin(), head.begin() + long(n));
    const TIccHeaderInfo info = ParseProfileHeader(cut.data(), cut.size());
    // A header without at least one byte after its 128 counts as no header. In steps of 7 the
    // lengths on either side of that limit are 126, which gives an empty field, and 133, which
    // does not.
    EXPECT_EQ(info.InputColorSpace.empty(), n <= 128) << n;
  }
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::vector<Byte> noisy(head.begin(), head.begin() + long(rng() % head.size()));
    // The random length can be 0, and then the modulo would divide by zero; the loop condition is
    // tested before each index is computed.
    for (int k = 0; k < 6 && !noisy.empty(); ++k) noisy[rng() % noisy.size()] = Byte(rng());
    TPxICC icc;
    icc.LoadFromBuffer(noisy.data(), Integer(noisy.size()));
    EXPECT_LT(icc.Description().size(), 1000u);
  }
}

TEST(IccProfile, StreamForms) {
  TPxICC srgb;
  srgb.Assign_sRGBProfile();
  ASSERT_TRUE(srgb.IsValid());
  TMemoryStream zero;
  // Passing false puts a 4-byte length before the profile bytes. The engine's sRGB profile has no
  // bytes of its own, so the length 0 is all that gets written.
  srgb.SaveToStream(zero, false);
  ASSERT_EQ(zero.Size(), 4);
  // The OR of the four bytes is 0 only if each of them is 0, whatever byte order the length uses.
  EXPECT_EQ(zero.Memory()[0] | zero.Memory()[1] | zero.Memory()[2] | zero.Memory()[3], 0);
  // Writing left the position at the end of the stream, so it has to be rewound before the load.
  zero.SetPosition(0);
  TPxICC empty;
  empty.LoadFromStream(zero, false);
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.RawLength(), 0);

  const auto bytes = BuiltinBytes();
  TPxICC cmyk;
  cmyk.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  TMemoryStream with_length;
  cmyk.SaveToStream(with_length, false);
  EXPECT_EQ(with_length.Size(), Int64(bytes.size()) + 4);
  with_length.SetPosition(0);
  TPxICC back;
  back.LoadFromStream(with_length, false);
  EXPECT_TRUE(back.IsValid());
  EXPECT_EQ(std::vector<Byte>(back.Raw(), back.Raw() + back.RawLength()), bytes);
  // A stored length beyond the stream's end.
  TPxMemStream short_stream(with_length.Memory(), 4 + 1000);
  // The stream ends after the length and 1000 profile bytes, while the stored length still names
  // the full size. The failed load must also drop the profile that the earlier load put into this
  // object.
  EXPECT_THROW(back.LoadFromStream(short_stream, false), EReadError);
  EXPECT_FALSE(back.IsValid());
  // A copy of the engine's sRGB stays sRGB although it has no bytes.
  TPxICC copy;
  copy.Assign(&srgb);
  EXPECT_TRUE(copy.IsValid());
}

// A form passes when its channels suit the profile's data colour space. An object without a
// profile accepts each form in the table, so a true answer does not prove that a profile is
// loaded.
TEST(IccProfile, CheckTransformByDataColourSpace) {
  const auto bytes = BuiltinBytes();
  TPxICC cmyk, rgb, none;
  cmyk.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  const auto small = SmallProfile("x", "y");
  rgb.LoadFromBuffer(small.data(), Integer(small.size()));
  struct Case {
    Integer form;
    bool cmyk, rgb;
  };
  const Case cases[] = {{pxcmsRGB, false, true},    {pxcmsBGR, false, true},   {pxcmsCMYK, true, false},
                        {pxcmsCMYK6, true, false},  {pxcmsCIELab, false, false}, {pxcmsGray8, false, false},
                        {pxcmsRGB48, false, true},  {pxcmsRGB48_SE, false, true}, {pxcmsYCBCR, false, false},
                        {9, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(cmyk.CheckTransform(c.form), c.cmyk) << c.form;
    EXPECT_EQ(rgb.CheckTransform(c.form), c.rgb) << c.form;
    EXPECT_TRUE(none.CheckTransform(c.form)) << c.form;
  }
}

TEST(IccProfile, TransformIsCachedRebuiltOnNewFormsAndReportsFailure) {
  const auto bytes = BuiltinBytes();
  TPxICC cmyk, srgb;
  cmyk.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  srgb.Assign_sRGBProfile();
  // Two CMYK pixels of four bytes each: the first all 255, which means no ink, the second all 0,
  // which means full ink. As BGR they fill six of the eight output bytes.
  Byte in[8] = {255, 255, 255, 255, 0, 0, 0, 0}, out[8] = {};
  // The last argument is the number of pixels; a row of none is reported as a failure.
  EXPECT_FALSE(cmyk.Transform(&srgb, pxcmsCMYK, pxcmsBGR, 0, 0, in, out, 0));
  EXPECT_FALSE(cmyk.Transform(&srgb, pxcmsBGR, pxcmsBGR, 0, 0, in, out, 1));  // RGB rows, CMYK profile
  EXPECT_FALSE(cmyk.IsTransforming());
  ASSERT_TRUE(cmyk.Transform(&srgb, pxcmsCMYK, pxcmsBGR, 0, 0, in, out, 2));
  // Kept to show that a second call with the same forms reuses this transform instead of building
  // another.
  void* first = cmyk.MSTransform();
  EXPECT_EQ(out[0], 255);  // no ink is white
  // The limit of 240 for the three channels together allows an average of just under 80 each,
  // since full ink in a real profile is not pure black.
  EXPECT_LT(out[3] + out[4] + out[5], 3 * 80);  // full ink is dark
  ASSERT_TRUE(cmyk.Transform(&srgb, pxcmsCMYK, pxcmsBGR, 0, 0, in, out, 2));
  EXPECT_EQ(cmyk.MSTransform(), first);
  ASSERT_TRUE(cmyk.Transform(&srgb, pxcmsCMYK, pxcmsRGB, 0, 0, in, out, 2));
  EXPECT_FALSE(cmyk.IsApplied());
  // Row transforms leave the applied flag alone. Freeing the transform sets it, and loading a
  // profile clears it again, so a reloaded object starts as not applied.
  cmyk.FreeTransform();
  EXPECT_TRUE(cmyk.IsApplied());
  EXPECT_FALSE(cmyk.IsTransforming());
  cmyk.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  EXPECT_FALSE(cmyk.IsApplied());
}

TEST(IccProfile, ConvertBitmapRefusesFormatsWithoutAColourForm) {
  TPxICC srgb;
  srgb.Assign_sRGBProfile();
  TPxBitmap palette(4, 2, px8p);
  palette.SetPaletteUsed(2);
  // A single marked pixel among zeros would reveal rewritten rows even if the pixel format had
  // been left alone.
  palette.GetScanLine(1)[3] = 1;
  const TPxBitmap before(palette);
  EXPECT_FALSE(srgb.ConvertBitmap(palette, px24RGB, &srgb));
  EXPECT_EQ(palette.PixelFormat(), px8p);
  EXPECT_EQ(palette.GetScanLine(1)[3], 1);
  TPxBitmap rgb(4, 2, px24RGB);
  EXPECT_FALSE(srgb.ConvertBitmap(rgb, px32RGB, &srgb));
  EXPECT_EQ(rgb.PixelFormat(), px24RGB);
}

// A conversion that writes no row answers False and leaves the image as it was, and the
// profile is not marked as applied to pixels it never touched.
TEST(IccProfile, ConvertBitmapThatConvertsNoRowAnswersFalseAndKeepsTheImage) {
  const auto bytes = BuiltinBytes();
  TPxICC cmyk, srgb;
  cmyk.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  srgb.Assign_sRGBProfile();
  struct Case {
    const char* name;
    TPxPixelFormat from, to;
    TPxICC* dest;
  };
  // The first two cases offer rows that do not suit the CMYK source profile; in the third the rows
  // fit but there is no profile to convert to.
  for (const Case& c : {Case{"rgb rows through a cmyk profile", px24RGB, pxCMYK, &srgb},
                        Case{"gray rows through a cmyk profile", px8g, px24RGB, &srgb},
                        Case{"no destination profile", pxCMYK, px24RGB, nullptr}}) {
    TPxBitmap bitmap(6, 3, c.from);
    // Each row starts 40 higher than the one before, so swapped, shifted or cleared rows would
    // differ from the saved copy. The largest value is 80 + 23 = 103, well inside a byte.
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < 6 * PixelFormatBitCount(c.from) / 8; ++i) bitmap.GetScanLine(y)[i] = Byte(40 * y + i);
    const std::vector<Byte> before(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize());
    EXPECT_FALSE(cmyk.ConvertBitmap(bitmap, c.to, c.dest)) << c.name;
    EXPECT_EQ(bitmap.PixelFormat(), c.from) << c.name;
    EXPECT_EQ(std::vector<Byte>(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize()), before) << c.name;
    EXPECT_FALSE(cmyk.IsApplied()) << c.name;
  }
}

// CMYK rows through the built-in profile into sRGB, ours against ImageMagick's.
TEST(IccProfile, CmykBitmapToSrgbMatchesImageMagick) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert}));
  bwtest::TempDir dir;
  const auto bytes = BuiltinBytes();
  const std::string cmyk_icc = dir.file("cmyk.icc"), srgb_icc = dir.file("srgb.icc");
  bwtest::WriteFileBytes(cmyk_icc, bytes);
  // ImageMagick takes its destination profile from a file, so Little CMS writes its own sRGB
  // profile out for it.
  cmsHPROFILE srgb_profile = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(srgb_profile, srgb_icc.c_str()));
  cmsCloseProfile(srgb_profile);

  const int w = 64, h = 5;
  std::vector<Byte> ink(size_t(w) * h * 4);
  std::mt19937 rng(3);
  for (auto& b : ink) b = Byte(rng());
  TPxBitmap bitmap(w, h, pxCMYK);
  // The bitmap stores inverted ink, 255 for none, while the raw file given to ImageMagick holds
  // plain ink amounts. An ink byte of 30 is therefore stored as 225 here.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) bitmap.GetScanLine(y)[x] = Byte(255 - ink[size_t(y) * w * 4 + x]);
  // A marker in the alpha plane, which has to survive the change from four colour bytes per pixel
  // to three.
  bitmap.AlphaChannel().GetScanLine(2)[5] = 7;
  TPxICC source, dest;
  source.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  dest.Assign_sRGBProfile();
  ASSERT_TRUE(source.ConvertBitmap(bitmap, px24RGB, &dest));
  ASSERT_EQ(bitmap.PixelFormat(), px24RGB);
  EXPECT_TRUE(source.IsApplied());
  EXPECT_EQ(bitmap.AlphaChannel().GetScanLine(2)[5], 7);

  const std::string raw = dir.file("in.cmyk"), out = dir.file("out.rgb");
  bwtest::WriteFileBytes(raw, ink);
  // Raw input has no header, so size and depth are given on the command line. The first -profile
  // attaches the CMYK profile to the untagged image and the second converts to sRGB.
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size " + std::to_string(w) + "x" + std::to_string(h) +
                        " -depth 8 cmyk:" + Quote(raw) + " -intent perceptual -profile " + Quote(cmyk_icc) +
                        " -profile " + Quote(srgb_icc) + " -depth 8 rgb:" + Quote(out)).exit_code, 0);
  const auto theirs = bwtest::ReadFileBytes(out);
  ASSERT_EQ(theirs.size(), size_t(w) * h * 3);
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Bitmap rows are stored blue first and the raw output red first: for red, c is 0 and the
        // bitmap byte is x * 3 + 2.
        const int ours = bitmap.GetScanLine(y)[x * 3 + 2 - c];
        worst = std::max(worst, std::abs(ours - theirs[(size_t(y) * w + x) * 3 + c]));
      }
  // Rounding may differ between the two conversions, so up to three levels are allowed in the
  // worst channel.
  EXPECT_LE(worst, 3);
}

TEST(IccProfile, ApplyFillsTheDestinationAndStopsOnFailure) {
  TPxICC srgb, other;
  srgb.Assign_sRGBProfile();
  other.Assign_sRGBProfile();
  TPxBitmap source(5, 3, px24RGB), dest;
  source.Fill(RGBToColor(200, 100, 50));
  // The destination starts out empty; Apply has to give it the source's size and the pixel format
  // that suits the output form.
  ASSERT_TRUE(srgb.Apply(source, pxcmsBGR, dest, pxcmsBGR, &other, 0, 0));
  ASSERT_EQ(dest.Width(), 5);
  ASSERT_EQ(dest.PixelFormat(), px24RGB);
  const Byte* row = dest.GetScanLine(2);
  // Byte 12 begins the fifth and last pixel of the last row, so the check fails if a row or its
  // end was skipped. Blue comes first, hence 50, 100, 200, and sRGB to sRGB may move a value by
  // one level at most.
  EXPECT_NEAR(row[12], 50, 1);
  EXPECT_NEAR(row[13], 100, 1);
  EXPECT_NEAR(row[14], 200, 1);
  EXPECT_FALSE(srgb.Apply(source, pxcmsCMYK, dest, pxcmsBGR, &other, 0, 0));  // 3-byte rows are not CMYK
  EXPECT_FALSE(srgb.Apply2(source, pxcmsBGR, pxcmsCMYK, &other, 0, 0));     // nor can they take CMYK in place
  TPxBitmap no_rows;
  EXPECT_FALSE(srgb.Apply(no_rows, pxcmsBGR, dest, pxcmsBGR, &other, 0, 0));
}

}  // namespace
