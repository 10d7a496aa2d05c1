// Bitmaps, icons, cursors, portable pixmaps, wireless bitmaps, PCX, DCX, Targa and raw
// buffers through the I/O object: saved by extension and read back by the tools, loaded by extension and by
// content, through streams, and their parameters read without the pixels.
#include <gtest/gtest.h>

#include <span>

#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/more/ico_builder.h"

namespace bwtest {
namespace {

// A picture with a different colour at every pixel.
void Paint(TPxBitmap& b, int w, int h) {
  b.Allocate(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRGB* p = reinterpret_cast<TRGB*>(b.GetScanLine(y)) + x;
      *p = TRGB{Byte(x * 255 / (w - 1)), Byte(y * 255 / (h - 1)), Byte((x + y) * 9)};
    }
}

struct FormatCase {
  const char* ext;
  Integer file_type;
  void (*setup)(TIOParamsVals&);
  bool lossless;  // the file holds the picture's colours exactly
  Integer bits_per_sample, samples;  // as a parameters-only read of our file gives them
};

const FormatCase kFormats[] = {
    {"bmp", ftBMP, [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(3); }, true, 8, 3},
    {"bmp", ftBMP,
     [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(1), p.SetBMP_Compression(ioBMP_RLE); }, false,
     8, 1},
    {"ppm", ftPXM, [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(3); }, true, 8, 3},
    {"pgm", ftPXM, [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(1); }, false, 8, 1},
    {"pbm", ftPXM, [](TIOParamsVals& p) { p.SetBitsPerSample(1), p.SetSamplesPerPixel(1); }, false, 1, 1},
    {"wbmp", ftWBMP, [](TIOParamsVals&) {}, false, 1, 1},
    {"jp2", ftJP2, [](TIOParamsVals& p) { p.SetJ2000_ColorSpace(ioJ2000_RGB), p.SetJ2000_Rate(1); }, true, 8, 3},
    {"j2k", ftJ2K, [](TIOParamsVals& p) { p.SetJ2000_ColorSpace(ioJ2000_RGB), p.SetJ2000_Rate(1); }, true, 8, 3},
    {"pcx", ftPCX, [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(3); }, true, 8, 3},
    {"dcx", ftDCX, [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(3); }, true, 8, 3},
    {"tga", ftTGA, [](TIOParamsVals& p) { p.SetBitsPerSample(8), p.SetSamplesPerPixel(3), p.SetTGA_Compressed(true); },
     true, 8, 3},
    {"ico", ftICO,
     [](TIOParamsVals& p) {
       p.ICO_Sizes.fill(TIOICOSize{});
       p.ICO_Sizes[0] = TIOICOSize{29, 17};
       p.ICO_BitCount[0] = 24;
     },
     true, 8, 3},
};

class ImageIOMoreFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ImageIOMoreFormats, SavedByExtensionLoadedByExtensionStreamAndContent) {
  const FormatCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file(std::string("ours.") + c.ext);
  TPxImageIO io;
  Paint(*io.PxBitmap(), 29, 17);
  c.setup(io.Params());
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params().FileType(), c.file_type);

  PnmImage tool;
  ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(path + (c.file_type == ftICO ? "[0]" : "")) +
                          " -alpha off -depth 8 ppm:" + Quote(dir.file("t.ppm")),
                      dir.file("t.ppm"), tool));
  TPxImageIO back;
  back.LoadFromFile(path);
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(back.Params().FileType(), c.file_type);
  EXPECT_EQ(MaxDiff(RgbOf(*back.PxBitmap()), tool), 0);
  if (c.lossless) EXPECT_EQ(MaxDiff(RgbOf(*back.PxBitmap()), RgbOf(*io.PxBitmap())), 0);

  // The same file through a stream, by content (wireless bitmaps have no signature: by
  // their type).
  const Bytes bytes = ReadFileBytes(path);
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  TPxImageIO from_stream;
  if (c.file_type == ftWBMP) from_stream.LoadFromStreamFormat(stream, ftWBMP);
  else from_stream.LoadFromStream(stream);
  ASSERT_FALSE(from_stream.Aborting());
  EXPECT_EQ(from_stream.Params().FileType(), c.file_type);
  EXPECT_EQ(MaxDiff(RgbOf(*from_stream.PxBitmap()), tool), 0);

  TPxImageIO params_only;
  if (c.file_type == ftWBMP) params_only.ParamsFromFileFormat(path, ftWBMP);
  else params_only.ParamsFromFile(path);
  EXPECT_EQ(params_only.Params().FileType(), c.file_type);
  EXPECT_EQ(params_only.Params().Width(), 29);
  EXPECT_EQ(params_only.Params().Height(), 17);
  EXPECT_EQ(params_only.Params().BitsPerSample(), c.bits_per_sample);
  EXPECT_EQ(params_only.Params().SamplesPerPixel(), c.samples);
  EXPECT_TRUE(params_only.PxBitmap()->IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageIOMoreFormats, ::testing::ValuesIn(kFormats), [](const auto& info) {
  return std::string(info.param.ext) + std::to_string(info.index);
});

// An 8 x 4 picture whose alpha grows by 30 a column.
void PaintWithAlpha(TPxBitmap& b) {
  Paint(b, 8, 4);
  TPxBitmap& alpha = b.AlphaChannel();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) alpha.GetScanLine(y)[x] = Byte(x * 30);
  b.SetFull(false);
}

// A bitmap's alpha survives a save and load through the I/O object when it handles
// transparency, and is dropped when it does not.
TEST(ImageIOMore, BitmapTransparency) {
  TempDir dir;
  TPxImageIO io;
  PaintWithAlpha(*io.PxBitmap());
  io.Params().SetBMP_HandleTransparency(true);
  io.SaveToFile(dir.file("a.bmp"));
  ASSERT_FALSE(io.Aborting());
  for (bool handle : {true, false}) {
    TPxImageIO back;
    back.Params().SetBMP_HandleTransparency(handle);
    back.LoadFromFileBMP(dir.file("a.bmp"));
    ASSERT_FALSE(back.Aborting());
    ASSERT_EQ(back.PxBitmap()->HasAlphaChannel(), handle);
    if (handle) EXPECT_EQ(back.PxBitmap()->AlphaChannel().GetScanLine(3)[5], 150);
  }
}

// A Targa file keeps the picture's transparency as 32-bit pixels.
TEST(ImageIOMore, TargaTransparency) {
  TempDir dir;
  TPxImageIO io;
  PaintWithAlpha(*io.PxBitmap());
  io.SaveToFile(dir.file("a.tga"));
  ASSERT_FALSE(io.Aborting());
  TPxImageIO back;
  back.LoadFromFile(dir.file("a.tga"));
  ASSERT_FALSE(back.Aborting());
  ASSERT_TRUE(back.PxBitmap()->HasAlphaChannel());
  EXPECT_EQ(back.PxBitmap()->AlphaChannel().GetScanLine(3)[5], 150);
  EXPECT_EQ(back.Params().SamplesPerPixel(), 4);
}

// Pages inserted into a DCX file go where the index says; an insert that cannot be made
// (a full page table) leaves the file as it was.
TEST(ImageIOMore, DcxInsertKeepsTheFileWholeOnFailure) {
  TempDir dir;
  const std::string path = dir.file("pages.dcx");
  for (int page = 0; page < 3; ++page) {
    TPxImageIO io;
    Paint(*io.PxBitmap(), 10 + page, 4);
    io.Params().SetDCX_ImageIndex(page == 2 ? 0 : page);
    if (page == 0) io.SaveToFileDCX(path);
    else io.InsertToFileDCX(path);
    ASSERT_FALSE(io.Aborting()) << page;
  }
  std::vector<int> widths;
  for (int page = 0; page < 3; ++page) {
    TPxImageIO back;
    back.Params().SetDCX_ImageIndex(page);
    back.LoadFromFileDCX(path);
    ASSERT_FALSE(back.Aborting());
    EXPECT_EQ(back.Params().ImageCount(), 3);
    widths.push_back(back.PxBitmap()->Width());
  }
  EXPECT_EQ(widths, (std::vector<int>{12, 10, 11}));

  // 1,024 pages of the first page's bytes.
  Bytes file = ReadFileBytes(path);
  const Cardinal first = Cardinal(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24);
  const Cardinal second = Cardinal(file[8] | file[9] << 8 | file[10] << 16 | file[11] << 24);
  const Bytes page(file.begin() + first, file.begin() + second);
  Bytes full(4 + 4 * 1024, 0);
  std::copy(file.begin(), file.begin() + 4, full.begin());
  for (int i = 0; i < 1024; ++i) {
    const Cardinal at = Cardinal(full.size());
    for (int k = 0; k < 4; ++k) full[size_t(4 + 4 * i + k)] = Byte(at >> (8 * k));
    full.insert(full.end(), page.begin(), page.end());
  }
  WriteFileBytes(path, full);
  TPxImageIO io;
  Paint(*io.PxBitmap(), 5, 5);
  io.InsertToFileDCX(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(ReadFileBytes(path), full);
}

// An icon of two sizes: the count and sizes read without pixels, the second image loaded
// by its index with its transparency; a cursor's hot spot.
TEST(ImageIOMore, IconIndexAndCursorHotSpot) {
  TempDir dir;
  TPxImageIO io;
  Paint(*io.PxBitmap(), 32, 32);
  TPxBitmap& alpha = io.PxBitmap()->AlphaChannel();
  alpha.GetScanLine(0)[0] = 0;
  io.PxBitmap()->SetFull(false);
  io.Params().ICO_Sizes.fill(TIOICOSize{});
  io.Params().ICO_Sizes[0] = TIOICOSize{16, 16};
  io.Params().ICO_Sizes[1] = TIOICOSize{32, 32};
  io.Params().ICO_BitCount[0] = 8;
  io.Params().ICO_BitCount[1] = 32;
  io.SaveToFileICO(dir.file("two.ico"));
  ASSERT_FALSE(io.Aborting());

  TPxImageIO params_only;
  params_only.ParamsFromFile(dir.file("two.ico"));
  EXPECT_EQ(params_only.Params().ImageCount(), 2);
  EXPECT_EQ(params_only.Params().ICO_Sizes[1], (TIOICOSize{32, 32}));
  EXPECT_EQ(params_only.Params().ICO_BitCount[0], 8);

  TPxImageIO second;
  second.Params().SetICO_ImageIndex(1);
  second.LoadFromFile(dir.file("two.ico"));
  ASSERT_FALSE(second.Aborting());
  ASSERT_EQ(second.PxBitmap()->Width(), 32);
  ASSERT_TRUE(second.PxBitmap()->HasAlphaChannel());
  EXPECT_EQ(second.PxBitmap()->AlphaChannel().GetScanLine(0)[0], 0);
  EXPECT_EQ(second.PxBitmap()->AlphaChannel().GetScanLine(0)[1], 255);

  const Bytes image = DibImage(2, 2, 24, {}, Bytes(16, 40), Bytes(8, 0));
  WriteFileBytes(dir.file("c.cur"), IconFile(2, {{2, 2, 0, 5, 7, image}}));
  TPxImageIO cursor;
  cursor.LoadFromFile(dir.file("c.cur"));
  ASSERT_FALSE(cursor.Aborting());
  EXPECT_EQ(cursor.Params().FileType(), ftCUR);
  EXPECT_EQ(cursor.Params().CUR_XHotSpot(), 5);
  EXPECT_EQ(cursor.Params().CUR_YHotSpot(), 7);
}

// Comments of a portable pixmap come back through a parameters-only read.
TEST(ImageIOMore, PixmapComments) {
  TempDir dir;
  TPxImageIO io;
  Paint(*io.PxBitmap(), 4, 3);
  io.Params().SetBitsPerSample(8);
  io.Params().SetSamplesPerPixel(3);
  io.Params().fPXM_Comments.Add("made by us");
  io.SaveToFilePXM(dir.file("c.ppm"));
  ASSERT_FALSE(io.Aborting());
  TPxImageIO params_only;
  params_only.ParamsFromFile(dir.file("c.ppm"));
  ASSERT_EQ(params_only.Params().PXM_Comments().Count(), 1);
  EXPECT_EQ(params_only.Params().PXM_Comments()[0], "made by us");
}

// Raw data needs the container's size and format from the caller; it writes and reads
// in the layout the parameters give.
TEST(ImageIOMore, RawBuffersThroughFiles) {
  TempDir dir;
  TPxImageIO io;
  Paint(*io.PxBitmap(), 5, 3);
  io.Params().SetBMPRAW_Planes(plPlanar);
  io.Params().SetBMPRAW_DataFormat(dfTextDecimal);
  io.SaveToFileBMPRAW(dir.file("p.txt"));
  ASSERT_FALSE(io.Aborting());
  const Bytes text = ReadFileBytes(dir.file("p.txt"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 * 3 * 3);

  TPxImageIO back;
  back.PxBitmap()->Allocate(5, 3, px24RGB);
  back.Params().SetBMPRAW_Planes(plPlanar);
  back.Params().SetBMPRAW_DataFormat(dfTextDecimal);
  back.LoadFromFileBMPRAW(dir.file("p.txt"));
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(MaxDiff(RgbOf(*back.PxBitmap()), RgbOf(*io.PxBitmap())), 0);
}

}  // namespace
}  // namespace bwtest
