// TIFF pages written by libtiff's tiffcp from ImageMagick sources decode to the pixels the
// reference tools see: every compression tiffcp writes, chunky and planar, strips and tiles,
// both byte orders and both fill orders, over grey of 1 to 16 bits, palettes, RGB with and
// without alpha, CMYK, CIELab, and YCbCr or grey JPEG.
//
// The sources are made once for the run; each test is one coding of one source, tried in
// two or three storage forms (one tiffcp run and one decode each).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/codecs/photo/tiff_test_decode.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_files.h"

namespace {

using tifftest::Decoded;

// How a source's pixels are compared.
enum class Compare {
  Rgb8,        // red, green, blue against ImageMagick, exactly
  Rgba8,       // the same and the mask against the alpha ImageMagick reads
  AssocRgba8,  // colours as stored and the mask, against tiff2rgba
  Native16,    // 16-bit samples in the native container against ImageMagick
  Inks,        // CMYK inks in the native container against ImageMagick
  Lab,         // a colour conversion of its own: close to ImageMagick's
};

struct Source {
  const char* name;
  const char* convert;  // ImageMagick options turning the base picture into this source
  Compare check;
  int bits;
  int samples;
  bool fax;  // bilevel: the fax codings apply
};

const Source kSources[] = {
    {"grey1", "-colorspace Gray -threshold 50% -depth 1 -type bilevel", Compare::Rgb8, 1, 1, true},
    {"grey2", "-colorspace Gray -depth 2", Compare::Rgb8, 2, 1, false},
    {"grey4", "-colorspace Gray -depth 4", Compare::Rgb8, 4, 1, false},
    {"grey8", "-colorspace Gray -depth 8", Compare::Rgb8, 8, 1, false},
    {"grey16", "-colorspace Gray -depth 16", Compare::Native16, 16, 1, false},
    {"palette4", "-colors 12 -type Palette -depth 4", Compare::Rgb8, 4, 1, false},
    {"palette8", "-colors 200 -type Palette -depth 8", Compare::Rgb8, 8, 1, false},
    {"rgb8", "-depth 8", Compare::Rgb8, 8, 3, false},
    {"rgb16", "-depth 16", Compare::Native16, 16, 3, false},
    {"rgba", "-depth 8 ( -size 67x45 gradient: -rotate 90 -resize 67x45! ) -alpha off -compose CopyOpacity -composite",
     Compare::Rgba8, 8, 4, false},
    {"rgba_associated",
     "-depth 8 ( -size 67x45 gradient: ) -alpha off -compose CopyOpacity -composite -define tiff:alpha=associated",
     Compare::AssocRgba8, 8, 4, false},
    {"cmyk", "-colorspace CMYK -depth 8", Compare::Inks, 8, 4, false},
    {"lab", "-colorspace Lab -depth 8", Compare::Lab, 8, 3, false},
};

// The storage forms: planar configuration, tiles, byte order, fill order.
constexpr int kSeparate = 1, kTiled = 2, kBigEndian = 4, kLsbFirst = 8;

struct Case {
  std::string compression;
  int variant;
};

// One coding of one source and the storage forms it is tried in.
struct Coding {
  int source;
  std::string compression;
  std::vector<int> variants;
};

// Every source with every coding that applies to it, two storage forms per coding,
// rotating so that every source meets each form.
std::vector<Coding> AllCodings() {
  std::vector<Coding> all;
  for (int source = 0; source < int(std::size(kSources)); ++source) {
    const Source& src = kSources[size_t(source)];
    std::vector<std::string> codings = {"none", "lzw", "zip", "packbits"};
    if (src.bits >= 8) codings.insert(codings.end(), {"lzw:2", "zip:2"});
    if (src.fax) codings.insert(codings.end(), {"g3:1d", "g3:2d", "g4"});
    for (size_t c = 0; c < codings.size(); ++c) {
      const int first = int((source * 7 + int(c) * 3) % 16);
      all.push_back({source, codings[c], {first, (first + 9) % 16}});
    }
    // JPEG: tiffcp writes it for 8-bit grey and RGB, chunky only.
    if (std::string(src.name) == "grey8" || std::string(src.name) == "rgb8")
      all.push_back({source, "jpeg", {0, kTiled | kBigEndian, kLsbFirst}});
  }
  return all;
}

// ImageMagick writes every source once for the run, also as planes and as tiles: tiffcp
// cannot make planes or tiles of every depth itself, and copies these forms on.
class TiffMatrix : public bwtest::ToolFileSuite<TiffMatrix, ::testing::TestWithParam<Coding>> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands = {
        {"base.tif", std::string(bwtest::kConvert) + " -size 67x45 -seed 3 plasma:fractal -depth 8 %s"}};
    for (const Source& s : kSources)
      for (const char* form : {"", "_planar", "_tiled"}) {
        const std::string extra = form == std::string("_planar") ? " -interlace Plane"
                                  : form == std::string("_tiled") ? " -define tiff:tile-geometry=16x32"
                                                                  : "";
        commands.push_back({std::string(s.name) + form + ".tif",
                            std::string(bwtest::kConvert) + " base.tif " + Escaped(s.convert) + extra + " -compress none %s"});
      }
    return commands;
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"tiffcp", "tiff2rgba", bwtest::kConvert}));
    ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
  }

  const Source& source() const { return kSources[size_t(GetParam().source)]; }

  // Parentheses and the like reach ImageMagick escaped from the shell.
  static std::string Escaped(const std::string& options) {
    std::string out;
    for (char c : options) {
      if (c == '(' || c == ')' || c == '!') out += '\\';
      out += c;
    }
    return out;
  }

  std::string SourcePath() const { return Files().path(std::string(source().name) + ".tif"); }

  // The source form tiffcp starts from: planes and sub-byte tiles come ready-made.
  std::string InputOf(const Case& c) const {
    const Source& s = source();
    if ((c.variant & kSeparate) && s.samples > 1 && s.bits != 8) return Files().path(std::string(s.name) + "_planar.tif");
    if ((c.variant & kTiled) && s.bits < 8 && s.bits > 1) return Files().path(std::string(s.name) + "_tiled.tif");
    return SourcePath();
  }

  std::string Options(const Case& c) const {
    const Source& s = source();
    std::string o;
    const bool jpeg = c.compression == "jpeg";
    if ((c.variant & kSeparate) && s.samples > 1 && s.bits == 8 && !jpeg) o += " -p separate";
    o += (c.variant & kTiled) ? " -t -w 16 -l 32" : jpeg ? " -r 16" : " -r 7";
    o += (c.variant & kBigEndian) ? " -B" : " -L";
    o += (c.variant & kLsbFirst) ? " -f lsb2msb" : " -f msb2lsb";
    return o;
  }

  // What ImageMagick prints for a file in the given raw form, once per file and form in a
  // test process.
  static std::vector<uint16_t> Reference(const std::string& file, const std::string& form, int depth = 8) {
    static std::map<std::string, std::vector<uint16_t>> references_;
    const std::string key = file + form + std::to_string(depth);
    auto it = references_.find(key);
    if (it != references_.end()) return it->second;
    const auto r = bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(file) + " -depth " +
                               std::to_string(depth) + " -endian MSB " + form + ":-");
    EXPECT_EQ(r.exit_code, 0);
    auto samples = depth == 16 ? tifftest::Samples16BigEndian(r.out) : tifftest::Samples8(r.out);
    return references_[key] = samples;
  }

  static uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
      if (b & (1 << i)) r |= uint8_t(0x80 >> i);
    return r;
  }

  // libtiff's own RGBA rendering (it keeps the fill order of the file it read)
  std::vector<uint16_t> Tiff2Rgba(const std::string& file) {
    const std::string out = file + ".rgba.tif";
    const auto r = bwtest::Run("tiff2rgba -c none " + bwtest::Quote(file) + " " + bwtest::Quote(out), true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    bwtest::MiniTiffPage page;
    EXPECT_TRUE(bwtest::ReadMiniTiff(bwtest::ReadFileBytes(out), page));
    std::vector<uint16_t> samples;
    for (const auto& strip : page.strips)
      for (uint8_t b : strip) samples.push_back(page.fill_order == 2 ? Reversed(b) : b);
    return samples;
  }

  void Check(const Case& c);

  bwtest::TempDir dir_;
};

// Every third sample of interleaved RGBA, or the fourth.
std::vector<uint16_t> Split(const std::vector<uint16_t>& rgba, bool alpha) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (alpha) out.push_back(rgba[i + 3]);
    else out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  }
  return out;
}

void TiffMatrix::Check(const Case& c) {
  const Source& s = source();
  std::string name = c.compression + "_" + std::to_string(c.variant);
  for (char& ch : name)
    if (ch == ':') ch = '_';
  const std::string file = dir_.file(std::string(s.name) + "_" + name + ".tif");
  const auto made =
      bwtest::Run("tiffcp -c " + c.compression + Options(c) + " " + bwtest::Quote(InputOf(c)) + " " + bwtest::Quote(file),
                  true);
  ASSERT_EQ(made.exit_code, 0) << made.out;

  // Tiles and planes of some depths start from a source ImageMagick wrote in that form,
  // which tiffcp does not always copy faithfully: the reference is then the reading of
  // the very file decoded.
  const std::string source = InputOf(c) == SourcePath() ? SourcePath() : file;
  const bool native = s.check == Compare::Native16 || s.check == Compare::Inks || (c.variant & kBigEndian) != 0;
  const auto d = tifftest::DecodeBytes(bwtest::ReadFileBytes(file), native);
  ASSERT_FALSE(d->aborted);
  ASSERT_EQ(d->bitmap.Width(), 67);
  ASSERT_EQ(d->bitmap.Height(), 45);

  if (c.compression == "jpeg") {
    // Lossy: close to libtiff's own decode of the same file.
    const auto diff = bwtest::CompareSamples(tifftest::Rgb8(d->bitmap), Split(Tiff2Rgba(file), false));
    ASSERT_TRUE(diff.comparable);
    EXPECT_LT(diff.mean, 0.5);
    EXPECT_LE(diff.max, 3);
    return;
  }
  switch (s.check) {
    case Compare::Rgb8:
      EXPECT_EQ(tifftest::Rgb8(d->bitmap), Reference(source, "rgb"));
      break;
    case Compare::Rgba8: {
      ASSERT_TRUE(d->mask);
      const auto rgba = Reference(source, "rgba");
      EXPECT_EQ(tifftest::Rgb8(d->bitmap), Split(rgba, false));
      EXPECT_EQ(tifftest::MaskValues(*d->mask), Split(rgba, true));
      break;
    }
    case Compare::AssocRgba8: {
      ASSERT_TRUE(d->mask);
      const auto rgba = Tiff2Rgba(source);
      EXPECT_EQ(tifftest::Rgb8(d->bitmap), Split(rgba, false));
      EXPECT_EQ(tifftest::MaskValues(*d->mask), Split(rgba, true));
      break;
    }
    case Compare::Native16:
      EXPECT_EQ(tifftest::Samples16(d->bitmap), Reference(source, s.samples == 1 ? "gray" : "rgb", 16));
      break;
    case Compare::Inks:
      EXPECT_EQ(tifftest::Inks(d->bitmap), Reference(source, "cmyk"));
      break;
    case Compare::Lab: {
      const auto diff = bwtest::CompareSamples(tifftest::Rgb8(d->bitmap), Reference(source, "rgb"));
      ASSERT_TRUE(diff.comparable);
      // The two colour conversions differ only where colours leave the RGB gamut.
      EXPECT_LT(diff.mean, 1.0);
      EXPECT_LE(diff.max, 20);
      break;
    }
  }
}

TEST_P(TiffMatrix, DecodesLikeTheReferenceTools) {
  for (const int variant : GetParam().variants) {
    SCOPED_TRACE("storage form " + std::to_string(variant));
    Check({GetParam().compression, variant});
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, TiffMatrix, ::testing::ValuesIn(AllCodings()), [](const auto& info) {
  std::string name = std::string(kSources[size_t(info.param.source)].name) + "_" + info.param.compression;
  for (char& ch : name)
    if (ch == ':') ch = '_';
  return name;
});

}  // namespace
