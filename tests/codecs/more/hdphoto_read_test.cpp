// HD Photo reading: files of the reference encoder in every stored form we read decode to the
// reference decoder's pixels exactly (the same library decodes both), in the native pixel
// format and converted; thumbnails are the library's reduced decode with the frame's size
// kept; the parameters-only read; damaged files fail with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "codecs/more/hdphoto/hdphoto.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/more/hdphoto_harness.h"
#include "tests/support/tool_files.h"

namespace bwtest {
namespace {

// The %s stays in the returned text as the place for the output name, so the entry that lists the
// command gives that name once. The input has to be a file that an earlier entry made.
std::string Enc(const std::string& in, const std::string& args) { return "JxrEncApp -i " + in + " -o %s " + args; }
std::string Dec(const std::string& in, const std::string& args = "") { return "JxrDecApp -i " + in + " -o %s " + args; }

// Both names must match entries of Commands() in the fixture below, as the test looks the files up
// by them.
struct StoredCase {
  const char* jxr;        // made by the reference encoder
  const char* reference;  // its reference decoding, a TIFF
  TPxPixelFormat pf;      // our native container
  bool alpha;
};

// The rgba files expect px24RGB, since their alpha samples sit in a channel of their own beside
// the colour container and are tested through the alpha flag.
const StoredCase kStored[] = {
    {"rgb_lossless.jxr", "rgb_lossless.tif", px24RGB, false},
    {"rgb_q90.jxr", "rgb_q90.tif", px24RGB, false},
    {"rgb_q30.jxr", "rgb_q30.tif", px24RGB, false},
    {"rgb_tiled.jxr", "rgb_tiled.tif", px24RGB, false},
    {"rgb_tiled_spatial.jxr", "rgb_tiled_spatial.tif", px24RGB, false},
    {"gray.jxr", "gray.tif", px8g, false},
    {"gray16.jxr", "gray16.tif", px16g, false},
    {"rgb16.jxr", "rgb16.tif", px48RGB, false},
    {"rgba.jxr", "rgba.tif", px24RGB, true},
    {"rgba_q90.jxr", "rgba_q90.tif", px24RGB, true},
    {"rgba_interleaved.jxr", "rgba_interleaved.tif", px24RGB, true},
};

// The second base makes the fixture parameterised, so TEST_P runs it over kStored, while the
// TEST_F tests below share the same generated files. Those must not call GetParam(), because they
// run without a parameter.
class HdPhotoReference : public ToolFileSuite<HdPhotoReference, ::testing::TestWithParam<StoredCase>> {
 public:
  // Order matters, as a command reads what earlier ones wrote: src.png becomes rgb.bmp, then
  // rgb_lossless.jxr, then rgb_lossless.tif. The alpha of rgba_src.tif is column over width, from
  // 0 at the left to 60/61 at the right, so it never reaches full opacity.
  static std::vector<ToolCommand> Commands() {
    const std::string im = kConvert;
    return {
        {"src.png", ToolPictureCommand("src.png", 61, 45)},
        {"rgb.bmp", im + " src.png -type TrueColor bmp3:%s"},
        {"gray.pgm", im + " src.png -colorspace gray -depth 8 %s"},
        {"gray16.pgm", im + " src.png -colorspace gray -depth 16 %s"},
        {"rgb16.ppm", im + " src.png -depth 16 %s"},
        {"rgba_src.tif", im + " src.png -alpha set -channel A -fx 'i/w' +channel -depth 8 -compress none %s"},
        {"big.bmp", im + " -size 700x500 gradient:yellow-navy -fill red -draw 'circle 350,250 350,100' -type TrueColor bmp3:%s"},
        {"rgb_lossless.jxr", Enc("rgb.bmp", "")},
        {"rgb_q90.jxr", Enc("rgb.bmp", "-q 0.9")},
        {"rgb_q30.jxr", Enc("rgb.bmp", "-q 0.3")},
        {"rgb_tiled.jxr", Enc("rgb.bmp", "-U 2 3 -l 0")},
        {"rgb_tiled_spatial.jxr", Enc("rgb.bmp", "-U 3 2 -l 2 -q 0.8 -f")},
        {"gray.jxr", Enc("gray.pgm", "-c 2")},
        {"gray16.jxr", Enc("gray16.pgm", "-c 3")},
        {"rgb16.jxr", Enc("rgb16.ppm", "-c 10")},
        {"rgba.jxr", Enc("rgba_src.tif", "-c 22")},
        {"rgba_q90.jxr", Enc("rgba_src.tif", "-c 22 -q 0.9")},
        {"rgba_interleaved.jxr", Enc("rgba_src.tif", "-c 22 -a 3")},
        {"big.jxr", Enc("big.bmp", "-q 0.9")},
        {"rgb_lossless.tif", Dec("rgb_lossless.jxr")},
        {"rgb_q90.tif", Dec("rgb_q90.jxr")},
        {"rgb_q30.tif", Dec("rgb_q30.jxr")},
        {"rgb_tiled.tif", Dec("rgb_tiled.jxr")},
        {"rgb_tiled_spatial.tif", Dec("rgb_tiled_spatial.jxr")},
        {"gray.tif", Dec("gray.jxr")},
        {"gray16.tif", Dec("gray16.jxr")},
        {"rgb16.tif", Dec("rgb16.jxr")},
        {"rgba.tif", Dec("rgba.jxr")},
        {"rgba_q90.tif", Dec("rgba_q90.jxr")},
        {"rgba_interleaved.tif", Dec("rgba_interleaved.jxr")},
        {"big_t2.tif", Dec("big.jxr", "-T 2")},
    };
  }

 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so a missing tool is reported
  // here and not as a failed decode.
  void SetUp() override {
    ASSERT_TRUE(ToolsInstalled({kConvert, "JxrEncApp", "JxrDecApp"}));
    ASSERT_TRUE(Files().made()) << Files().failure();
  }
};

// The reference decoder's TIFF through our TIFF reader, in its own pixel format.
void ReadReference(const std::string& path, TPxImageIO& io) {
  io.Params().IsNativePixelFormat = true;
  io.LoadFromFileTIFF(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
}

TEST_P(HdPhotoReference, DecodesToTheReferenceDecodersPixels) {
  const StoredCase& c = GetParam();
  HdpRead ours;
  ReadHdp(ReadFileBytes(Files().path(c.jxr)), ours, true);
  ASSERT_FALSE(ours.progress.Aborted()) << ours.progress.rec.FailureReason();
  EXPECT_EQ(ours.bitmap.PixelFormat(), c.pf);
  // A fully opaque channel counts as no alpha here, so the plain files pass whether or not the
  // reader attaches one.
  EXPECT_EQ(ours.bitmap.HasAlphaChannel() && !ours.bitmap.AlphaChannel().Full(), c.alpha);
  TPxImageIO reference;
  ReadReference(Files().path(c.reference), reference);
  EXPECT_TRUE(SameContainer(ours.bitmap, *reference.PxBitmap()));
  EXPECT_EQ(ours.params.Width(), 61);
  EXPECT_EQ(ours.params.OriginalHeight(), 45);
  // The count follows the colour container, so an rgba file reports the samples of px24RGB and not
  // one more for alpha.
  EXPECT_EQ(ours.params.SamplesPerPixel(), PixelFormatChannelCount(c.pf));

  // Not asked for the native format, gray and 16-bit images come as 24-bit RGB: the native
  // decoding converted.
  HdpRead converted;
  ReadHdp(ReadFileBytes(Files().path(c.jxr)), converted, false);
  ASSERT_FALSE(converted.progress.Aborted()) << converted.progress.rec.FailureReason();
  // This converts our native result in place, so it has to come after the native checks above.
  ours.bitmap.SetPixelFormat(px24RGB);
  EXPECT_TRUE(SameContainer(converted.bitmap, ours.bitmap));
  EXPECT_EQ(converted.params.BitsPerSample(), 8);
  EXPECT_EQ(converted.params.SamplesPerPixel(), 3);
}

INSTANTIATE_TEST_SUITE_P(Stored, HdPhotoReference, ::testing::ValuesIn(kStored),
                         [](const auto& info) { return TestNamePart(info.param.jxr); });

// The reference is made with -T 2, which halves twice: 700 / 4 = 175 and 500 / 4 = 125. Width()
// and Height() describe the reduced picture, while OriginalWidth() and OriginalHeight() stay at
// the frame's 700 and 500.
TEST_F(HdPhotoReference, ThumbnailIsTheReducedDecodeWithTheFramesSizeKept) {
  HdpRead thumb;
  ReadHdp(ReadFileBytes(Files().path("big.jxr")), thumb, true, true);
  ASSERT_FALSE(thumb.progress.Aborted()) << thumb.progress.rec.FailureReason();
  TPxImageIO reference;
  ReadReference(Files().path("big_t2.tif"), reference);
  EXPECT_TRUE(SameContainer(thumb.bitmap, *reference.PxBitmap()));
  EXPECT_EQ(thumb.params.Width(), 175);
  EXPECT_EQ(thumb.params.Height(), 125);
  EXPECT_EQ(thumb.params.OriginalWidth(), 700);
  EXPECT_EQ(thumb.params.OriginalHeight(), 500);
}

TEST_F(HdPhotoReference, ParametersWithoutPixels) {
  HdpRead info;
  // The last argument makes ReadHdp pass a null bitmap, so info.bitmap keeps its initial empty
  // state. The file is read natively, so its 16 bits are reported; converted, it would report 8.
  ReadHdp(ReadFileBytes(Files().path("rgb16.jxr")), info, true, false, true);
  ASSERT_FALSE(info.progress.Aborted()) << info.progress.rec.FailureReason();
  EXPECT_TRUE(info.bitmap.IsEmpty());
  EXPECT_EQ(info.params.Width(), 61);
  EXPECT_EQ(info.params.Height(), 45);
  EXPECT_EQ(info.params.BitsPerSample(), 16);
  EXPECT_EQ(info.params.SamplesPerPixel(), 3);
  EXPECT_EQ(info.params.ImageCount(), 1);
}

// Where the code stream of a file starts: its signature.
size_t CodeStreamAt(const Bytes& b) {
  static const char kSignature[] = "WMPHOTO";
  // The 7 leaves the terminating zero of the literal out of the search. When the signature is not
  // found the result is b.size(), which the size check in the damage test rejects.
  return size_t(std::search(b.begin(), b.end(), kSignature, kSignature + 7) - b.begin());
}

struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  const char* reason;  // part of the reason given
};

// The four 0xFF bytes start 12 bytes after the signature begins, where the image header holds
// width and height as 16-bit values less one: 0xFFFF stands for 65536 in each. The cut to two
// thirds leaves the header readable, so that failure has to come from the pixels.
const DamageCase kDamage[] = {
    {"cut inside the header", [](Bytes& b) { b.resize(20); }, "HD Photo: the header cannot be read"},
    {"cut inside the image data", [](Bytes& b) { b.resize(b.size() * 2 / 3); }, "ends inside its image data"},
    {"size of 65536 squared", [](Bytes& b) { std::fill_n(b.begin() + Int64(CodeStreamAt(b) + 12), 4, 0xFF); },
     "exceed what the file holds"},
    {"not an HD Photo", [](Bytes& b) { b.assign(300, 0x5A); }, "HD Photo: the header cannot be read"},
    {"empty", [](Bytes& b) { b.clear(); }, "HD Photo: the header cannot be read"},
};

class HdPhotoDamage : public ToolFileSuite<HdPhotoDamage, ::testing::TestWithParam<DamageCase>> {
 public:
  static std::vector<ToolCommand> Commands() {
    return {{"src.bmp", std::string(kConvert) + " -size 61x45 gradient:red-blue -type TrueColor bmp3:%s"},
            {"a.jxr", Enc("src.bmp", "-q 0.9")}};
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(ToolsInstalled({kConvert, "JxrEncApp"}));
    ASSERT_TRUE(Files().made()) << Files().failure();
  }
};

// A damaged file fails with the abort flag and a reason that names the fault, before any
// allocation its size cannot justify.
TEST_P(HdPhotoDamage, FailsWithTheReason) {
  // The damage is done to a copy in memory, so the file on disk stays whole for the other cases.
  Bytes bytes = ReadFileBytes(Files().path("a.jxr"));
  // Guards the size case, which overwrites bytes 12 to 15 counted from the signature, and also
  // fails when no signature was found.
  ASSERT_LT(CodeStreamAt(bytes) + 16, bytes.size());
  GetParam().damage(bytes);
  HdpRead out;
  ReadHdp(bytes, out, true);
  EXPECT_TRUE(out.progress.Aborted());
  EXPECT_NE(out.reason.Text().find(GetParam().reason), std::string::npos) << out.reason.Text();
  // A failure in the middle of the pixels may leave a bitmap of the true width 61 behind. A width
  // of 65536 here would mean that the damaged size had been used for an allocation.
  EXPECT_TRUE(out.bitmap.IsEmpty() || out.bitmap.Width() == 61);
}

INSTANTIATE_TEST_SUITE_P(Files, HdPhotoDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return TestNamePart(info.param.name); });

// Files the fuzzer made, on which the library ends the program or takes gigabytes: each is
// refused before the library sees it, with the reason.
struct FuzzFileCase {
  const char* file;  // in the reader's fuzz corpus
  const char* reason;
};

const FuzzFileCase kFuzzFiles[] = {
    {"orientation_out_of_range.jxr", "the orientation tag holds an unknown value"},
    {"descriptive_tag_bad_type.jxr", "a descriptive tag has a type it cannot have"},
    {"pixel_format_contradicted.jxr", "the image data's header contradicts the file's pixel format"},
    {"tiles_beyond_the_image.jxr", "claims more tiles than the image or the file can hold"},
    {"image_length_missing.jxr", "the file does not say how long its image data is"},
};

class HdPhotoFuzzFiles : public ::testing::TestWithParam<FuzzFileCase> {};

TEST_P(HdPhotoFuzzFiles, RefusedWithTheReason) {
  const Bytes bytes = ReadFileBytes(std::string(BW_SOURCE_DIR) + "/fuzz/corpus/hdphoto_reader_fuzz/" + GetParam().file);
  // An empty input would be refused as well, though for an unreadable header, so an empty corpus
  // file is told apart here.
  ASSERT_FALSE(bytes.empty());
  HdpRead out;
  ReadHdp(bytes, out, true);
  EXPECT_TRUE(out.progress.Aborted());
  EXPECT_NE(out.reason.Text().find(GetParam().reason), std::string::npos) << out.reason.Text();
}

INSTANTIATE_TEST_SUITE_P(Corpus, HdPhotoFuzzFiles, ::testing::ValuesIn(kFuzzFiles),
                         [](const auto& info) { return TestNamePart(info.param.file); });

}  // namespace
}  // namespace bwtest
