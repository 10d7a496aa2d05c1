// Icons and cursors: files from ImageMagick and netpbm read to the pixels and transparency
// the tools give, ours read in the tools to ours, and the directory, mask and depth rules
// on hand-made files.
#include <gtest/gtest.h>

#include "codecs/more/ico/ico.h"
#include "codecs/photo/png/png.h"
#include "platform/core/exception.h"
#include "tests/codecs/more/ico_builder.h"
#include "tests/codecs/more/shared_fixture.h"

namespace bwtest {
namespace {

// TRGB holds blue, green, red in that order, the order a palette stores them in, so kRed has its
// 255 in the last place.
constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kRed{0, 0, 255};
constexpr TRGB kGreen{0, 255, 0};

// Everything one decode hands back. A fresh object goes into each read, since the mask pointer,
// the params and the abort state would otherwise carry over from the read before. A null mask is a
// result in itself: the icon had nothing transparent to report.
struct IcoRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  std::unique_ptr<TPxMask> mask;
  ProgressProbe progress;
};

// Decoder switches with defaults for a plain read of the first image. Tests set them by designated
// initialisers, which must follow the order of declaration here. The default background is black,
// so a test that looks at masked pixels has to choose a colour it can tell apart.
struct IcoReadOptions {
  int index = 0;
  bool cursor = false;
  bool native = false;
  bool ignore_alpha = false;
  bool preview = false;
  bool resource = false;
  TRGB background{};
};

// Decodes the bytes as an icon or, with o.cursor, as a cursor. A refused file shows up in
// r.progress and not as a return value, so callers check Aborted() before they trust the pixels;
// an Exception from the decoder passes through to the caller.
void ReadIcon(const Bytes& bytes, IcoRead& r, IcoReadOptions o = {}) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  // The decoders take these settings out of params, so they have to be in place before the call.
  // The background goes to both the icon and the cursor setting, which lets a test give one colour
  // without caring which decoder runs.
  r.params.SetImageIndex(o.index);
  r.params.IsNativePixelFormat = o.native;
  r.params.SetIsResource(o.resource);
  r.params.SetICO_Background(o.background);
  r.params.SetCUR_Background(o.background);
  if (o.cursor) DecodeCur(s, r.bitmap, r.params, o.preview, r.progress.rec, r.mask, o.ignore_alpha);
  else DecodeIco(s, r.bitmap, r.params, o.preview, r.progress.rec, r.mask, o.ignore_alpha);
}

// Transparency of each pixel: the returned mask, else the container's alpha channel (PNG
// entries), else opaque.
PnmImage AlphaOf(const IcoRead& r) {
  // The mask wins over the bitmap's own alpha channel when both exist. The result has one channel,
  // 0 for transparent and 255 for opaque, which is the form the tools' extracted alpha files are
  // compared in.
  PnmImage a;
  a.width = r.bitmap.Width();
  a.height = r.bitmap.Height();
  a.channels = 1;
  a.samples.assign(size_t(a.width) * a.height, 255);
  const TPxBitmap* channel = r.bitmap.AlphaChannelIfAny();
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      a.at(x, y, 0) = r.mask ? r.mask->GetPixel(x, y) : channel ? channel->GetScanLine(y)[x] : 255;
  return a;
}

// Encodes the picture once per entry of sizes, with the depth at the same index of depths, so the
// two lists run in parallel. An aborted encode comes back as empty bytes, whatever had been
// written by then. Pass a probe to look at the progress reports afterwards; without one a local
// probe does the job.
Bytes WriteIcon(TPxBitmap& picture, TIOParamsVals& params, const std::vector<TIOICOSize>& sizes,
                const std::vector<Integer>& depths, ProgressProbe* probe = nullptr) {
  TMemoryStream s;
  ProgressProbe own;
  ProgressProbe& progress = probe ? *probe : own;
  EncodeIco(s, picture, params, progress.rec, sizes, depths);
  return progress.Aborted() ? Bytes{} : StreamBytes(s);
}

// The tools' files and their readings, made once for the whole suite.
struct IconFixtures {
  static constexpr int kMagickFrames = 4;  // 16, 32, 48 and 256 pixels (the last as PNG)
  // Colour reductions that make pamtowinicon choose 1, 4 and 8 bits: two colours fit one bit, 12
  // fit the 16 entries of four bits, and 200 need eight. NetpbmIconsReadToItsPixels lists its
  // depths in this same order.
  static constexpr const char* kNetpbm[] = {"-monochrome", "-colors 12", "-colors 200"};
  SharedToolFixture dir{"icons", Script};

  bool Made() const { return dir.Made(); }
  std::string Picture() const { return dir.file("a.png"); }
  std::string Magick() const { return dir.file("m.ico"); }
  std::string MagickRgb(int i) const { return dir.file("m" + std::to_string(i) + ".ppm"); }
  std::string MagickAlpha(int i) const { return dir.file("m" + std::to_string(i) + ".pgm"); }
  std::string Netpbm(int i) const { return dir.file("n" + std::to_string(i) + ".ico"); }
  std::string NetpbmRgb(int i) const { return dir.file("n" + std::to_string(i) + ".ppm"); }

  // Builds one shell command that fills the folder. The steps are joined by && because each reads
  // files the earlier ones wrote. File names here must match the accessors above: the %d in
  // m%d.ppm is the index given to MagickRgb.
  static std::string Script(const std::string& folder) {
    const auto f = [&](const std::string& name) { return Quote(folder + "/" + name); };
    // The alpha of a.png is the column over the width: 0 at the left edge, 20/40 or one half at
    // column 20, 39/40 at the right edge. The frames made from it therefore hold partial
    // transparency, which a bare AND mask could not carry.
    const std::string convert = kConvert;
    // ImageMagick writes every frame of one command to its own numbered file.
    std::string script = ToolPictureCommand(folder + "/p.png", 40, 30) + " && " + convert + " " + f("p.png") +
                         " -alpha set -channel A -fx 'i/w' +channel " + f("a.png") + " && " + convert + " " +
                         f("a.png") + " -define icon:auto-resize=16,32,48,256 " + f("m.ico") + " && " + convert +
                         " " + f("m.ico") + " -alpha off -depth 8 ppm:" + f("m%d.ppm") + " && " + convert + " " +
                         f("m.ico") + " -alpha extract -depth 8 pgm:" + f("m%d.pgm") + " && " + convert + " " +
                         f("p.png") + " -resize '32x32!'";
    // Each bracketed group works on a clone of the 32 x 32 picture, writes it and deletes it, so
    // the next reduction starts again from the full colours and not from an already reduced copy.
    for (int i = 0; i < int(std::size(kNetpbm)); ++i)
      script += std::string(" \\( +clone ") + kNetpbm[i] + " -write ppm:" + f("n" + std::to_string(i) + ".in.ppm") +
                " +delete \\)";
    // The resized picture is still in the list after the groups and convert insists on an output,
    // so null: takes it and writes nothing.
    script += " null: && ";
    // The icon is read back by netpbm itself to get the reference pixels. pamchannel keeps
    // channels 0 to 2, since winicontopam may add a transparency channel that a PPM has no place
    // for.
    for (int i = 0; i < int(std::size(kNetpbm)); ++i) {
      const std::string n = std::to_string(i);
      script += "pamtowinicon " + f("n" + n + ".in.ppm") + " > " + f("n" + n + ".ico") + " && winicontopam " +
                f("n" + n + ".ico") + " | pamchannel -tupletype RGB 0 1 2 | pamtopnm > " + f("n" + n + ".ppm") + " && ";
    }
    // The loop leaves a trailing &&, which needs one more command behind it.
    return script + "true 2>/dev/null";
  }
};

// Built at the first call and not at program start, so a run limited to the hand-made files never
// constructs it.
const IconFixtures& Fixtures() {
  static const IconFixtures fixtures;
  return fixtures;
}

TEST(IcoToolsTest, ImageMagickIconsReadToItsPixelsAndTransparency) {
  const IconFixtures& fx = Fixtures();
  ASSERT_TRUE(fx.Made());
  const Bytes file = ReadFileBytes(fx.Magick());
  // Six bytes of header and four directory entries of 16 bytes; the reads below stay inside the
  // buffer only if these are there.
  ASSERT_GT(file.size(), 6u + 64u);
  // The fourth entry starts at 6 + 48 = 54 and its offset field lies 12 bytes in, at 66.
  const uint32_t png_at = PeekLE(file, 6 + 3 * 16 + 12);
  // The PNG signature begins 89 50 4E 47, which read as a little-endian number is 0x474E5089. If
  // the tool stored this frame as a bitmap, the loop would pass without touching the PNG path.
  ASSERT_EQ(PeekLE(file, png_at), 0x474E5089u) << "the 256-pixel frame is no PNG";
  const int sides[] = {16, 32, 48, 256};
  for (int i = 0; i < IconFixtures::kMagickFrames; ++i) {
    IcoRead r;
    ReadIcon(file, r, {.index = i});
    ASSERT_FALSE(r.progress.Aborted()) << i;
    EXPECT_EQ(r.params.ImageCount(), 4);
    EXPECT_EQ(r.params.Width(), sides[i]);
    EXPECT_EQ(r.params.ICO_Sizes[size_t(i)], (TIOICOSize{sides[i], sides[i]}));
    PnmImage rgb, alpha;
    // The reference picture was made with the fixtures, so the command handed over is the shell's
    // do-nothing "true".
    ASSERT_TRUE(ToolRgb("true", fx.MagickRgb(i), rgb));
    ASSERT_TRUE(ReadPnm(fx.MagickAlpha(i), alpha));
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), rgb), 0) << i;
    EXPECT_EQ(MaxDiff(AlphaOf(r), alpha), 0) << i;
  }
}

TEST(IcoToolsTest, NetpbmIconsReadToItsPixels) {
  const IconFixtures& fx = Fixtures();
  ASSERT_TRUE(fx.Made());
  const int depths[] = {1, 4, 8};
  for (int i = 0; i < int(std::size(IconFixtures::kNetpbm)); ++i) {
    const Bytes file = ReadFileBytes(fx.Netpbm(i));
    ASSERT_GT(file.size(), 40u);
    // The file has one entry, so the image's info header starts at 6 + 16 = 22 and its bit count
    // at 22 + 14 = 36. The size check before this keeps the index in range.
    ASSERT_EQ(file[6 + 16 + 14], depths[i]) << "the tool wrote another depth";
    IcoRead r;
    ReadIcon(file, r);
    ASSERT_FALSE(r.progress.Aborted());
    EXPECT_EQ(r.params.BitsPerSample(), depths[i]);
    PnmImage rgb;
    ASSERT_TRUE(ToolRgb("true", fx.NetpbmRgb(i), rgb));
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), rgb), 0) << depths[i];
    // An icon without transparent pixels returns no mask. Cursors differ:
    // CursorHotSpotBackgroundAndMask expects one even for an opaque image.
    EXPECT_EQ(r.mask, nullptr);
  }
}

// Every depth we write, from a picture with partial transparency, reads in both tools to
// the pixels and transparency we read.
TEST(IcoToolsTest, OurIconsReadInTheTools) {
  const IconFixtures& fx = Fixtures();
  ASSERT_TRUE(fx.Made());
  const Bytes png = ReadFileBytes(fx.Picture());
  TPxMemStream in(png.data(), Int64(png.size()));
  TPxBitmap picture;
  TIOParamsVals read_params;
  ProgressProbe read_progress;
  DecodePng(in, picture, read_params, read_progress.rec, false);
  // Without an alpha channel in the source our icons would come out opaque and the transparency
  // comparison below would prove nothing.
  ASSERT_TRUE(picture.HasAlphaChannel());

  // Sizes and depths pair up by index: 16 x 16 at 8 bits, 32 x 32 at 4, 48 x 48 at 32, 24 x 20 at
  // 24 and 20 x 24 at 1. The last two are not square, so a swap of width and height cannot go
  // unnoticed.
  const std::vector<TIOICOSize> sizes{{16, 16}, {32, 32}, {48, 48}, {24, 20}, {20, 24}};
  const std::vector<Integer> depths{8, 4, 32, 24, 1};
  TIOParamsVals params;
  const Bytes ours = WriteIcon(picture, params, sizes, depths);
  ASSERT_FALSE(ours.empty());
  TempDir dir;
  WriteFileBytes(dir.file("ours.ico"), ours);
  const std::string ico = Quote(dir.file("ours.ico"));
  std::string script = std::string(kConvert) + " " + ico + " -alpha off -depth 8 ppm:" + Quote(dir.file("%d.ppm")) +
                       " && " + kConvert + " " + ico + " -alpha extract -depth 8 pgm:" + Quote(dir.file("%d.pgm")) + " && ";
  // Image numbers count from 0 in convert's %d, in winicontopam's -image and in our index, so one
  // n names the same image in all three.
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string n = std::to_string(i);
    script += "winicontopam -image=" + n + " " + ico + " | pamchannel -tupletype RGB 0 1 2 | pamtopnm > " +
              Quote(dir.file(n + ".n.ppm")) + " && ";
  }
  // Qualified because plain Run inside a test body would find the private member of testing::Test
  // first.
  ASSERT_EQ(bwtest::Run(script + "true").exit_code, 0);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string n = std::to_string(i);
    IcoRead r;
    ReadIcon(ours, r, {.index = int(i)});
    ASSERT_FALSE(r.progress.Aborted());
    EXPECT_EQ(r.params.Width(), sizes[i].Width);
    EXPECT_EQ(r.params.Height(), sizes[i].Height);
    PnmImage magick, alpha, netpbm;
    ASSERT_TRUE(ToolRgb("true", dir.file(n + ".ppm"), magick));
    ASSERT_TRUE(ReadPnm(dir.file(n + ".pgm"), alpha));
    ASSERT_TRUE(ToolRgb("true", dir.file(n + ".n.ppm"), netpbm));
    // The loop compares our reading with both tools, so an error shared by our writer and reader
    // still shows up here.
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), magick), 0) << "depth " << depths[i];
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), netpbm), 0) << "depth " << depths[i];
    EXPECT_EQ(MaxDiff(AlphaOf(r), alpha), 0) << "depth " << depths[i];
  }
}

TEST(IcoWriterTest, DirectoryOfThreeSizes) {
  TPxBitmap picture(10, 10, px24RGB);
  picture.Fill(RGBToColor(200, 10, 30));
  TIOParamsVals params;
  ProgressProbe progress;
  const Bytes f = WriteIcon(picture, params, {{16, 16}, {32, 32}, {48, 48}}, {8, 8, 32}, &progress);
  ASSERT_GE(f.size(), 6u + 48u);
  // Little-endian words: reserved 0, type 1 for an icon, three images.
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), (Bytes{0, 0, 1, 0, 3, 0}));
  // The directory values expected of each entry. The 8-bit images carry 255 as their colour count,
  // a one-byte field that cannot hold 256, and leave planes and bits at 0; the 32-bit one has
  // colour count 0, one plane and 32 bits.
  const int colours[] = {255, 255, 0}, planes[] = {0, 0, 1}, bits[] = {0, 0, 32}, sides[] = {16, 32, 48};
  // Images must follow the 54-byte directory with no gaps: each offset equals the one before plus
  // that image's size, and the sum after the last has to land exactly on the end of the file.
  size_t expected_offset = 6 + 48;
  for (size_t i = 0; i < 3; ++i) {
    const size_t e = 6 + 16 * i;
    EXPECT_EQ(f[e], sides[i]);
    EXPECT_EQ(f[e + 2], colours[i]);
    EXPECT_EQ(PeekLE(f, e + 4, 2), uint32_t(planes[i]));
    EXPECT_EQ(PeekLE(f, e + 6, 2), uint32_t(bits[i]));
    EXPECT_EQ(PeekLE(f, e + 12), expected_offset);
    expected_offset += PeekLE(f, e + 8);
  }
  EXPECT_EQ(expected_offset, f.size());
  // One report at the start of each image, in rounded percent: 0/3, 1/3 and 2/3 give 0, 33 and 67.
  // There is no closing 100.
  EXPECT_EQ(progress.reports, (std::vector<int>{0, 33, 67}));
  // The count is that of the 8-bit palettes, although the last image written has 32 bits and no
  // palette.
  EXPECT_EQ(params.ColorMapCount(), 256);
}

TEST(IcoWriterTest, SizesTheDirectoryCannotHoldAreRefused) {
  TPxBitmap picture(10, 10, px24RGB);
  // Too wide, zero and negative. Each bad size comes second after a good one, which shows that a
  // single bad entry refuses the whole icon and does not just drop that image.
  for (const TIOICOSize bad : {TIOICOSize{300, 16}, TIOICOSize{16, 0}, TIOICOSize{-16, 16}}) {
    TIOParamsVals params;
    EXPECT_TRUE(WriteIcon(picture, params, {{16, 16}, bad}, {24, 24}).empty()) << bad.Width << "x" << bad.Height;
  }
  TIOParamsVals params;
  // 256 is the largest side allowed. It does not fit the entry's width byte and is stored as 0,
  // which the reader must turn back into 256.
  const Bytes big = WriteIcon(picture, params, {{256, 256}}, {24});
  ASSERT_FALSE(big.empty());
  EXPECT_EQ(big[6], 0);
  IcoRead r;
  ReadIcon(big, r);
  EXPECT_EQ(r.params.Width(), 256);
  EXPECT_EQ(r.params.ICO_Sizes[0], (TIOICOSize{256, 256}));
}

// An icon written after other bytes of the stream still reads from where it starts.
TEST(IcoWriterTest, OffsetsCountFromTheIconsStart) {
  TPxBitmap picture(8, 8, px24RGB);
  picture.Fill(RGBToColor(1, 2, 3));
  TMemoryStream s;
  const Bytes lead(100, 0xAA);
  s.Write(lead.data(), Int64(lead.size()));
  TIOParamsVals params;
  ProgressProbe progress;
  const std::vector<TIOICOSize> sizes{{8, 8}};
  const std::vector<Integer> depths{24};
  EncodeIco(s, picture, params, progress.rec, sizes, depths);
  ASSERT_FALSE(progress.Aborted());
  // The first entry's offset field sits at 100 + 6 + 12 = 118 in the stream. It holds 22, counted
  // from the icon's first byte, and not 122, counted from the stream's.
  EXPECT_EQ(PeekLE(StreamBytes(s), 100 + 6 + 12), 6u + 16u);
  // The decoder starts at the stream's current position, which the encoder left behind the icon.
  s.Seek(100, soBeginning);
  IcoRead r;
  DecodeIco(s, r.bitmap, r.params, false, r.progress.rec, r.mask, false);
  ASSERT_FALSE(r.progress.Aborted());
  EXPECT_EQ(RgbOf(r.bitmap).at(3, 3, 0), 1);
}

// Four bits from a palette image of many colours: indices above 15 would wrap into other
// colours, so the picture is quantised to the sixteen entries instead.
TEST(IcoWriterTest, FourBitsFromAManyColourPaletteImage) {
  TPxBitmap picture(16, 16, px24RGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) picture.FillRect(x, y, x, y, RGBToColor(Byte(x * 16), Byte(y * 16), 128));
  // The picture has 16 x 16 = 256 different colours, so the palette made here uses indices far
  // above 15. Cut to four bits, an index of 0x21 would turn into 1, an unrelated colour.
  picture.SetPixelFormat(px8p);
  TIOParamsVals params;
  const Bytes f = WriteIcon(picture, params, {{16, 16}}, {4});
  ASSERT_FALSE(f.empty());
  IcoRead r;
  ReadIcon(f, r);
  ASSERT_FALSE(r.progress.Aborted());
  const PnmImage got = RgbOf(r.bitmap);
  // The largest error of red and green against the formula the picture was drawn with. Blue is 128
  // throughout and is left out.
  int worst = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) worst = std::max({worst, std::abs(got.at(x, y, 0) - x * 16), std::abs(got.at(x, y, 1) - y * 16)});
  // Sixteen entries for 256 colours cannot be exact. The bound allows five of the 16-wide steps
  // between neighbouring colours.
  EXPECT_LE(worst, 80);
}

TEST(IcoWriterTest, FailedWriteSetsTheAbortFlag) {
  TPxBitmap picture(8, 8, px24RGB);
  const Byte none = 0;
  // A stream over zero bytes has no room for the first write. The encoder has to report that
  // through progress, the way the decoders report a bad file.
  TPxMemStream read_only(&none, 0);
  TIOParamsVals params;
  ProgressProbe progress;
  const std::vector<TIOICOSize> sizes{{8, 8}};
  const std::vector<Integer> depths{8};
  EncodeIco(read_only, picture, params, progress.rec, sizes, depths);
  EXPECT_TRUE(progress.Aborted());
}

// A 16 x 16 8-bit image whose right half is masked, and a 32 x 32 32-bit one whose alpha
// grows along the rows.
Bytes TwoImageIcon() {
  // In the AND rows a 1 bit marks a masked pixel. The masked half holds index 2, green, so a
  // reader that ignored the mask would show green there and not the background.
  const Bytes eight = DibImage(16, 16, 8, {kBlack, kRed, kGreen},
                               StoredRows(16, 16, 8, [](int x, int) { return x < 8 ? 1u : 2u; }),
                               StoredRows(16, 16, 1, [](int x, int) { return x >= 8 ? 1u : 0u; }));
  Bytes padded = eight;
  // An 8-bit image whose header names no colour count has a full palette of 1024 bytes. Three
  // entries take 12 of them, so 1012 zero bytes go in after offset 52. Without them the reader
  // would take the pixel rows for palette entries.
  padded.insert(padded.begin() + 40 + 12, size_t(253 * 4), 0);  // the rest of the 256 entries
  // The low byte is blue and the high byte alpha. At x = 5, y = 3 the value is 0x1800FF05: alpha
  // 24, red 0, green 255, blue 5. The AND rows are all zero, so the transparency must come from
  // the alpha bytes.
  const Bytes rgba = DibImage(32, 32, 32, {}, StoredRows(32, 32, 32, [](int x, int y) {
                                return 0x0000FF00u | (uint32_t(y * 8) << 24) | uint32_t(x);
                              }),
                              Bytes(32 * 4, 0));
  return IconFile(1, {{16, 16, 0, 1, 8, padded}, {32, 32, 0, 1, 32, rgba}});
}

TEST(IcoReaderTest, DirectoryListsEveryImageAndTheIndexPicksOne) {
  const Bytes file = TwoImageIcon();
  IcoRead first;
  ReadIcon(file, first, {.background = kWhite});
  ASSERT_FALSE(first.progress.Aborted());
  EXPECT_EQ(first.params.ImageCount(), 2);
  EXPECT_EQ(first.params.ICO_Sizes[0], (TIOICOSize{16, 16}));
  EXPECT_EQ(first.params.ICO_Sizes[1], (TIOICOSize{32, 32}));
  // Slots past the last image read as zero, so a caller can go through the array without the
  // count.
  EXPECT_EQ(first.params.ICO_Sizes[2], (TIOICOSize{0, 0}));
  EXPECT_EQ(first.params.ICO_BitCount[0], 8);
  EXPECT_EQ(first.params.ICO_BitCount[1], 32);
  EXPECT_EQ(first.params.ColorMapCount(), 256);
  const PnmImage rgb = RgbOf(first.bitmap);
  EXPECT_EQ(rgb.at(2, 5, 0), 255);  // red
  EXPECT_EQ(rgb.at(12, 5, 0), 255);  // masked: the background, white
  // Blue at 255 rules out the red of the left half, which would satisfy the check before this one.
  EXPECT_EQ(rgb.at(12, 5, 2), 255);
  ASSERT_NE(first.mask, nullptr);
  EXPECT_EQ(first.mask->GetPixel(2, 5), 255);
  EXPECT_EQ(first.mask->GetPixel(12, 5), 0);

  IcoRead second;
  ReadIcon(file, second, {.index = 1});
  ASSERT_FALSE(second.progress.Aborted());
  // Four samples of 8 bits for a 32-bit image. The 24-bit cursor further down reports its whole
  // depth as bits per sample instead.
  EXPECT_EQ(second.params.BitsPerSample(), 8);
  EXPECT_EQ(second.params.SamplesPerPixel(), 4);
  ASSERT_NE(second.mask, nullptr);
  EXPECT_EQ(second.mask->GetPixel(5, 3), 24);
  EXPECT_EQ(RgbOf(second.bitmap).at(5, 3, 2), 5);

  // An image the file does not hold leaves nothing to show: the read fails and says why.
  IcoRead beyond;
  // Two images have indices 0 and 1, so 2 is the first one past the end.
  ReadIcon(file, beyond, {.index = 2});
  EXPECT_TRUE(beyond.progress.Aborted());
  EXPECT_EQ(beyond.progress.reason.Text(), "ICO: the file holds 2 image(s); there is no image of index 2");
  EXPECT_TRUE(beyond.bitmap.IsEmpty());
  IcoRead none;
  // Six bytes of header with a count of 0 and no entries: this gets its own message, not the one
  // about the index.
  ReadIcon(IconFile(1, {}), none);
  EXPECT_TRUE(none.progress.Aborted());
  EXPECT_EQ(none.progress.reason.Text(), "ICO: the file holds no image");
}

TEST(IcoReaderTest, ThirtyTwoBitsWithoutAlphaTakeTheAndMask) {
  // Grey pixels with a zero alpha byte throughout. Taken literally they would all be invisible;
  // the expected result comes from the AND rows, which mask column 3 alone.
  const Bytes image = DibImage(8, 2, 32, {}, StoredRows(8, 2, 32, [](int, int) { return 0x00404040u; }),
                               StoredRows(8, 2, 1, [](int x, int) { return x == 3 ? 1u : 0u; }));
  IcoRead r;
  ReadIcon(IconFile(1, {{8, 2, 0, 1, 32, image}}), r);
  ASSERT_NE(r.mask, nullptr);
  EXPECT_EQ(r.mask->GetPixel(3, 1), 0);
  EXPECT_EQ(r.mask->GetPixel(4, 1), 255);

  // Without the AND rows, zero alpha bytes mean no alpha at all, not an invisible icon.
  const Bytes cut(image.begin(), image.end() - 8);
  // Eight pixels at one bit pad to a four-byte row, so the eight bytes cut off are exactly the two
  // AND rows.
  IcoRead opaque;
  ReadIcon(IconFile(1, {{8, 2, 0, 1, 32, cut}}), opaque);
  ASSERT_FALSE(opaque.progress.Aborted());
  EXPECT_EQ(opaque.mask, nullptr);
}

// One palette and background with the pixels they must give. The stored colour bits and mask are
// the same in all cases.
struct BilevelCase {
  std::vector<TRGB> palette;
  TRGB background;
  std::vector<int> row;  // the four pixels read: 255 white, 0 black
};

class IcoBilevelTest : public ::testing::TestWithParam<BilevelCase> {};

// Colour bits 0 1 0 1 with the last two pixels masked: masked pixels show the background's
// black or white, inverted where the colour bit is set.
TEST_P(IcoBilevelTest, MaskedPixelsShowTheBackground) {
  const BilevelCase& c = GetParam();
  const Bytes image = DibImage(4, 1, 1, c.palette, StoredRows(4, 1, 1, [](int x, int) { return uint32_t(x & 1); }),
                               StoredRows(4, 1, 1, [](int x, int) { return x >= 2 ? 1u : 0u; }));
  IcoRead r;
  ReadIcon(IconFile(1, {{4, 1, 2, 1, 1, image}}), r, {.background = c.background});
  ASSERT_FALSE(r.progress.Aborted());
  const PnmImage rgb = RgbOf(r.bitmap);
  // Black and white have equal channels, so red alone decides.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(rgb.at(x, 0, 0), c.row[size_t(x)]) << x;
}

// With a white background the masked pixels start as white: bit 0 leaves 255 and bit 1 inverts it
// to 0. Red counts as dark, so the second case gives 0 and 255 there. In the third, the reversed
// palette changes the unmasked pixels to 255 and 0, while the masked ones still follow the raw
// bits and not the palette's colours.
INSTANTIATE_TEST_SUITE_P(
    Backgrounds, IcoBilevelTest,
    ::testing::Values(BilevelCase{{kBlack, kWhite}, kWhite, {0, 255, 255, 0}},
                      BilevelCase{{kBlack, kWhite}, kRed, {0, 255, 0, 255}},
                      // A palette of white then black stores white as 0 (as netpbm writes it).
                      BilevelCase{{kWhite, kBlack}, kBlack, {255, 0, 0, 255}}));

TEST(IcoReaderTest, FourBitIndicesKeptInANativeBitmap) {
  // The high half of a byte is the left pixel, so 0x5A 0x30 holds 5, 10 and 3; the last half byte
  // and the two zero bytes are padding to a dword.
  const Bytes image = DibImage(3, 1, 4, std::vector<TRGB>(16, kGreen), Bytes{0x5A, 0x30, 0, 0}, Bytes(4, 0));
  IcoRead r;
  ReadIcon(IconFile(1, {{3, 1, 16, 1, 4, image}}), r, {.native = true, .ignore_alpha = true});
  // There is no four-bit native format in the result: the indices are spread out to one byte each
  // in a px8p bitmap, which still has 16 palette entries.
  ASSERT_EQ(r.bitmap.PixelFormat(), px8p);
  EXPECT_EQ(Bytes(r.bitmap.GetScanLine(0), r.bitmap.GetScanLine(0) + 3), (Bytes{5, 10, 3}));
  EXPECT_EQ(r.bitmap.PaletteUsed(), 16);
  EXPECT_EQ(r.mask, nullptr);
}

TEST(IcoReaderTest, CursorHotSpotBackgroundAndMask) {
  // Four bits, colour count 16, hot spot (5, 7); the second byte's two pixels are masked.
  const Bytes image = DibImage(4, 1, 4, std::vector<TRGB>(16, kRed), Bytes{0x11, 0x11, 0, 0},
                               StoredRows(4, 1, 1, [](int x, int) { return x >= 2 ? 1u : 0u; }));
  IcoRead r;
  // In a cursor's entry the two words that an icon uses for planes and bits hold the hot spot. The
  // depth must therefore come from the image's own header, or it would be read as 7.
  ReadIcon(IconFile(2, {{4, 1, 16, 5, 7, image}}), r, {.cursor = true, .background = kGreen});
  ASSERT_FALSE(r.progress.Aborted());
  EXPECT_EQ(r.params.CUR_XHotSpot(), 5);
  EXPECT_EQ(r.params.CUR_YHotSpot(), 7);
  EXPECT_EQ(r.params.BitsPerSample(), 4);
  EXPECT_EQ(r.params.SamplesPerPixel(), 1);
  const PnmImage rgb = RgbOf(r.bitmap);
  // Pixel 1 keeps the palette's red. Pixels 2 and 3 are masked and show the green background,
  // although all four store index 1.
  EXPECT_EQ(rgb.at(1, 0, 0), 255);
  EXPECT_EQ(rgb.at(2, 0, 1), 255);
  EXPECT_EQ(rgb.at(3, 0, 1), 255);
  ASSERT_NE(r.mask, nullptr);
  EXPECT_EQ(r.mask->GetPixel(3, 0), 0);

  // A cursor hands its mask back even when nothing is transparent.
  const Bytes opaque = DibImage(4, 1, 24, {}, Bytes(12, 9), Bytes(4, 0));
  IcoRead o;
  ReadIcon(IconFile(2, {{4, 1, 0, 0, 0, opaque}}), o, {.cursor = true});
  ASSERT_NE(o.mask, nullptr);
  EXPECT_EQ(o.params.BitsPerSample(), 24);
}

TEST(IcoReaderTest, ResourcesHaveNoDirectory) {
  const Bytes image = DibImage(2, 2, 24, {}, Bytes(16, 77), Bytes(8, 0));
  IcoRead icon;
  // A resource is one bare image, so the index of 3 has nothing to choose from. The read goes
  // ahead and sets the index back to 0, and the size list is filled from the image itself.
  ReadIcon(image, icon, {.index = 3, .resource = true});
  ASSERT_FALSE(icon.progress.Aborted());
  EXPECT_EQ(icon.params.Width(), 2);
  EXPECT_EQ(icon.params.ImageIndex(), 0);
  EXPECT_EQ(icon.params.ICO_Sizes[0], (TIOICOSize{2, 2}));
  EXPECT_EQ(RgbOf(icon.bitmap).at(1, 1, 0), 77);

  // A cursor resource starts with its hot spot as two words, 3 and 4, ahead of the info header.
  Bytes cursor{3, 0, 4, 0};
  cursor.insert(cursor.end(), image.begin(), image.end());
  IcoRead c;
  ReadIcon(cursor, c, {.cursor = true, .resource = true});
  ASSERT_FALSE(c.progress.Aborted());
  EXPECT_EQ(c.params.CUR_XHotSpot(), 3);
  EXPECT_EQ(c.params.CUR_YHotSpot(), 4);
  // The header stores 4, colour and AND rows together; the picture is half of that.
  EXPECT_EQ(c.params.Height(), 2);
}

TEST(IcoReaderTest, BitmapFilesAndPngEntries) {
  TPxBitmap small(3, 2, px24RGB);
  small.Fill(RGBToColor(10, 20, 30));
  TMemoryStream png;
  TIOParamsVals png_params;
  ProgressProbe png_progress;
  EncodePng(png, small, png_params, png_progress.rec, nullptr);
  // Cursors may hold PNG images too; read as a bitmap header they would decode nothing.
  for (bool cursor : {false, true}) {
    IcoRead from_png;
    ReadIcon(IconFile(cursor ? 2 : 1, {{3, 2, 0, 1, 32, StreamBytes(png)}}), from_png, {.cursor = cursor});
    ASSERT_FALSE(from_png.progress.Aborted());
    EXPECT_EQ(from_png.params.ImageCount(), 1);
    EXPECT_EQ(from_png.params.Width(), 3);
    // The last pixel of the last row, so a PNG decoded in part would fail here.
    EXPECT_EQ(RgbOf(from_png.bitmap).at(2, 1, 2), 30) << (cursor ? "cursor" : "icon");
  }

  const Bytes bmp = MakeBmp({.width = 2, .height = 1, .data = {1, 2, 3, 4, 5, 6, 0, 0}});
  IcoRead from_bmp;
  // The icon reader also takes a complete bitmap file. Its second pixel is stored as 4, 5, 6 in
  // blue, green, red order, which makes red 6.
  ReadIcon(bmp, from_bmp);
  ASSERT_FALSE(from_bmp.progress.Aborted());
  EXPECT_EQ(RgbOf(from_bmp.bitmap).at(1, 0, 0), 6);
}

// One broken file. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct DamageCase {
  const char* name;
  Bytes file;
  bool cursor_too;  // cursors take their size from the directory, never the header
};

class IcoDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(IcoDamageTest, SetsTheAbortFlag) {
  for (bool cursor : {false, true}) {
    // A header size that breaks an icon does not matter to a cursor, so those cases run for icons
    // alone.
    if (cursor && !GetParam().cursor_too) continue;
    IcoRead r;
    ReadIcon(GetParam().file, r, {.cursor = cursor});
    EXPECT_TRUE(r.progress.Aborted()) << (cursor ? "cursor" : "icon");
    // A refused file must leave no half-read picture behind.
    EXPECT_TRUE(r.bitmap.IsEmpty());
  }
}

// The image's data moved to 40 bytes before the end: no room for its header.
Bytes OffsetAtTheEnd() {
  Bytes f = IconFile(1, {{2, 2, 0, 1, 24, DibImage(2, 2, 24, {}, Bytes(16), Bytes(8))}});
  // The file has 6 + 16 + 40 + 16 + 8 = 86 bytes, so the offset moves from 22 to 46 and exactly 40
  // bytes follow it.
  PutLE(f, 6 + 12, f.size() - 40, 4);
  return f;
}

// noDepth has zero bits in both the directory and the header, leaving no depth to fall back on.
// The last three have entry sizes of 0, so an icon's size rests on the header: a negative height,
// a negative width, and 30000 x 30000 pixels claimed over 16 bytes of colour rows.
INSTANTIATE_TEST_SUITE_P(
    Damaged, IcoDamageTest,
    ::testing::Values(
        DamageCase{"offsetAtTheEnd", OffsetAtTheEnd(), true},
        DamageCase{"noDepth", IconFile(1, {{2, 2, 0, 0, 0, DibImage(2, 2, 0, {}, Bytes(16), Bytes(8))}}), true},
        DamageCase{"negativeHeight", IconFile(1, {{0, 0, 0, 1, 24, DibImage(2, 2, 24, {}, Bytes(16), Bytes(8), 2, -4)}}), false},
        DamageCase{"negativeWidth", IconFile(1, {{0, 0, 0, 1, 24, DibImage(2, 2, 24, {}, Bytes(16), Bytes(8), -2, 4)}}), false},
        DamageCase{"hugeHeaderSize", IconFile(1, {{0, 0, 0, 1, 24, DibImage(2, 2, 24, {}, Bytes(16), Bytes(8), 30000, 60000)}}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IcoReaderTest, NativeReadOfAnUndefinedDepthRaises) {
  const Bytes file = IconFile(1, {{2, 2, 0, 1, 16, DibImage(2, 2, 16, {}, Bytes(8), Bytes(8))}});
  IcoRead r;
  // This failure arrives as an Exception and not through the abort flag. It is caught by hand so
  // that the message can be checked as well as the type.
  try {
    ReadIcon(file, r, {.native = true});
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unsupported pixel format");
  }
}

TEST(IcoReaderTest, CountAndPreview) {
  const Bytes file = TwoImageIcon();
  TPxMemStream whole(file.data(), Int64(file.size()));
  whole.Seek(1, soBeginning);
  // From position 1 the word lies in bytes 5 and 6: the high byte of the count, 0, and the first
  // entry's width, 16. Little-endian, that is 0x1000. It shows that the count is taken relative to
  // the position and without a check of the header.
  EXPECT_EQ(CountIcoFrames(whole), 0x1000);  // the word four bytes on from the position
  // Counting puts the position back, so a caller can decode from the same stream straight after.
  EXPECT_EQ(whole.Position(), 1);
  whole.Seek(0, soBeginning);
  EXPECT_EQ(CountIcoFrames(whole), 2);
  // The count takes up bytes 4 and 5, so a five-byte stream ends in the middle of it and gives 0.
  TPxMemStream cut(file.data(), 5);
  EXPECT_EQ(CountIcoFrames(cut), 0);
  IcoRead r;
  // A preview fills in the params, here the second image's width, and leaves the bitmap empty
  // without counting as a failure.
  ReadIcon(file, r, {.index = 1, .preview = true});
  EXPECT_FALSE(r.progress.Aborted());
  EXPECT_EQ(r.params.Width(), 32);
  EXPECT_TRUE(r.bitmap.IsEmpty());
}

}  // namespace
}  // namespace bwtest
