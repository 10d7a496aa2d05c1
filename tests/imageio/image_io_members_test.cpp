// Steps particular to single formats: the PNG background colour, the sample depth of PPM
// files and streams, framed TIFF and PCX streams, page replacement and inserts that never
// lose a page or leave half a page behind, stepping through pages, and the frame counts by
// file name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "platform/core/stream.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/test_support.h"

namespace {

class ImageIOMembers : public testing::Test {
 protected:
  std::string Convert(const std::string& args, const std::string& name) {
    const std::string path = dir.file(name);
    bwtest::Run(std::string(bwtest::kConvert) + " " + args + " " + bwtest::Quote(path));
    return path;
  }
  bwtest::TempDir dir;
};

TEST_F(ImageIOMembers, PngWithoutBackgroundKeepsTheObjectsOnlyFromAFile) {
  const std::string ppm = Convert("-size 4x4 xc:blue", "blue.ppm");
  const std::string plain = dir.file("plain.png"), with_bkgd = dir.file("bkgd.png");
  bwtest::Run("pnmtopng " + bwtest::Quote(ppm) + " > " + bwtest::Quote(plain));
  bwtest::Run("pnmtopng -background=rgb:00/ff/00 " + bwtest::Quote(ppm) + " > " + bwtest::Quote(with_bkgd));
  ASSERT_EQ(bwtest::Run("pngcheck -v " + bwtest::Quote(plain)).out.find("bKGD"), std::string::npos);
  ASSERT_NE(bwtest::Run("pngcheck -v " + bwtest::Quote(with_bkgd)).out.find("bKGD"), std::string::npos);

  TPxImageIO io;
  io.SetBackground(0x0000FF);  // red
  io.LoadFromFilePNG(plain);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Background(), 0x0000FFu);

  // A stream load hands the reader nothing: the parameters' own colour (black in a new
  // object) becomes the background.
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(plain);
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  TPxImageIO fresh;
  fresh.SetBackground(0x0000FF);
  fresh.LoadFromStreamPNG(stream);
  ASSERT_FALSE(fresh.Aborting());
  EXPECT_EQ(fresh.Background(), 0u);

  io.LoadFromFile(with_bkgd);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Background(), 0x00FF00u);
}

TEST_F(ImageIOMembers, PpmFilesKeepSixteenBitSamplesStreamsGetEight) {
  TPxImageIO io;
  iotest::FillPicture(*io.PxBitmap(), 6, 4);
  io.PxBitmap()->SetPixelFormat(px48RGB);
  const std::string path = dir.file("deep.ppm");
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(io.PxBitmap()->PixelFormat(), px48RGB);
  EXPECT_NE(bwtest::Run("head -c 20 " + bwtest::Quote(path)).out.find("65535"), std::string::npos);

  TMemoryStream stream;
  io.SaveToStreamPXM(stream);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.PxBitmap()->PixelFormat(), px24RGB);
  const std::string head(reinterpret_cast<const char*>(stream.Memory()), 20);
  EXPECT_NE(head.find("255"), std::string::npos);
  EXPECT_EQ(head.find("65535"), std::string::npos);
}

// A framed stream must hold a frame of the format at its position; anything else is
// refused without decoding and leaves the stream where the frame was read.
TEST_F(ImageIOMembers, FramedStreamsRefuseAnotherFrame) {
  const std::string junk = std::string("JFIF") + std::string(8, '\0') + std::string(100, 'x');
  struct Case {
    const char* name;
    std::function<void(TPxImageIO&, TStream&)> load;
  };
  const Case cases[] = {
      {"TIFF", [](TPxImageIO& io, TStream& s) { EXPECT_EQ(io.LoadFromStreamTIFF(s), 0); }},
      {"PCX", [](TPxImageIO& io, TStream& s) { io.LoadFromStreamPCX(s); }},
  };
  for (const Case& c : cases) {
    TPxImageIO io;
    io.SetStreamHeaders(true);
    int finished = 0;
    io.OnFinishWork = [&](void*) { ++finished; };
    TPxMemStream stream(junk.data(), Int64(junk.size()));
    c.load(io, stream);
    EXPECT_TRUE(io.Aborting()) << c.name;
    EXPECT_EQ(finished, 1) << c.name;
    EXPECT_EQ(stream.Position(), 12) << c.name;
  }
}

TEST_F(ImageIOMembers, ReplacingATiffPageNeverLosesIt) {
  const std::string path = Convert("-size 8x8 xc:red -size 9x9 xc:lime -size 10x10 xc:blue", "three.tif");
  ASSERT_EQ(bwtest::Run("identify -format '%w;' " + bwtest::Quote(path)).out, "8;9;10;");
  const std::vector<uint8_t> before = bwtest::ReadFileBytes(path);
  TPxImageIO io;
  io.PxBitmap()->Allocate(5, 5, px24RGB);
  io.Params().SetTIFF_ImageIndex(1);
  const Integer pages = io.ReplaceFileTIFF(path);
  // A replacement that fails is the next test's case; this one must succeed.
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_NE(bwtest::ReadFileBytes(path), before);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(bwtest::Run("identify -format '%w;' " + bwtest::Quote(path)).out, "8;5;10;");
}

// An insert that fails, before it wrote anything (no picture) or after (cancelled while the
// page went in), leaves the file byte for byte as it was: the page that a replacement was
// to remove is still there, and nothing half-written is left behind.
TEST_F(ImageIOMembers, FailedInsertLeavesTheFileAsItWas) {
  const std::string tiff = Convert("-size 8x8 xc:red -size 9x9 xc:lime -size 10x10 xc:blue", "pages.tif");
  // ImageMagick writes GIF files slowly; the three frames go in through our own writer.
  const std::string gif = dir.file("frames.gif");
  TPxImageIO maker;
  for (Integer i = 0; i < 3; ++i) {
    iotest::FillPicture(*maker.PxBitmap(), 8 + i, 8 + i);
    maker.Params().SetGIF_ImageIndex(i);
    if (i == 0) maker.SaveToFileGIF(gif);
    else maker.InsertToFileGIF(gif);
    ASSERT_FALSE(maker.Aborting());
  }
  ASSERT_EQ(bwtest::Run("identify -format '%w;' " + bwtest::Quote(tiff) + " " + bwtest::Quote(gif)).out,
            "8;9;10;8;9;10;");
  struct Case {
    const char* name;
    const std::string& source;
    std::function<void(TPxImageIO&, const std::string&)> run;
  };
  const Case cases[] = {
      {"ReplaceFileTIFF", tiff, [](TPxImageIO& io, const std::string& p) { io.ReplaceFileTIFF(p); }},
      {"InsertToFileTIFF", tiff, [](TPxImageIO& io, const std::string& p) { io.InsertToFileTIFF(p); }},
      {"ReplaceStreamTIFF", tiff,
       [](TPxImageIO& io, const std::string& p) {
         TPxWideFileStream file(p, fmOpenReadWrite);
         io.ReplaceStreamTIFF(file);
       }},
      {"ReplaceFileGIF", gif, [](TPxImageIO& io, const std::string& p) { io.ReplaceFileGIF(p); }},
      {"InsertToFileGIF", gif, [](TPxImageIO& io, const std::string& p) { io.InsertToFileGIF(p); }},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = bwtest::ReadFileBytes(c.source);
    for (const bool cancelled : {false, true}) {
      const std::string label = std::string(c.name) + (cancelled ? " cancelled" : " without a picture");
      const std::string path = dir.file("work-" + std::string(cancelled ? "c-" : "e-") + c.name);
      bwtest::WriteFileBytes(path, before);
      TPxImageIO io;
      if (cancelled) {
        // The cancel comes while the page's data goes in.
        iotest::FillPicture(*io.PxBitmap(), 40, 30);
        io.OnProgress = [&io](void*, Integer per) {
          if (per < 100) io.SetAborting(true);
        };
      }
      io.Params().SetTIFF_ImageIndex(1);
      io.Params().SetGIF_ImageIndex(1);
      c.run(io, path);
      EXPECT_TRUE(io.Aborting()) << label;
      EXPECT_TRUE(bwtest::ReadFileBytes(path) == before) << label;
    }
  }
}

// Seek steps through the pages of the file loaded last and loads the page it went to; at
// either end it stays and loads nothing, unless a file name is given.
TEST_F(ImageIOMembers, SeekStepsThroughThePagesOfTheLastFile) {
  const std::string path = Convert("-size 8x8 xc:red -size 9x9 xc:lime -size 10x10 xc:blue", "seek.tif");
  TPxImageIO io;
  int loads = 0;
  io.OnFinishWork = [&](void*) { ++loads; };
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting());
  ASSERT_EQ(io.Params().ImageCount(), 3);
  struct Step {
    TPxIOSeekDestination to;
    bool named;  // the file name given again
    Integer index;
    int width;
    int loads;  // loads so far
  };
  const Step steps[] = {
      {pxioSeekNext, false, 1, 9, 2},  {pxioSeekNext, false, 2, 10, 3}, {pxioSeekNext, false, 2, 10, 3},
      {pxioSeekLast, false, 2, 10, 3}, {pxioSeekLast, true, 2, 10, 4},  {pxioSeekPrior, false, 1, 9, 5},
      {pxioSeekFirst, false, 0, 8, 6}, {pxioSeekPrior, false, 0, 8, 6},
  };
  for (const Step& s : steps) {
    const int at = int(&s - steps);
    EXPECT_EQ(io.Seek(s.to, s.named ? path : std::string()), s.index) << at;
    EXPECT_EQ(io.Params().ImageIndex(), s.index) << at;
    EXPECT_EQ(io.PxBitmap()->Width(), s.width) << at;
    EXPECT_EQ(loads, s.loads) << at;
  }
}

TEST_F(ImageIOMembers, FrameCountsByName) {
  EXPECT_EQ(CountFileFrames(dir.file("never-opened.png")), 1);
  EXPECT_EQ(CountFileFrames(dir.file("unknown.unknownext")), 0);
  EXPECT_EQ(CountGifFileFrames(dir.file("missing.gif")), 0);
  EXPECT_THROW(CountTiffFileFrames(dir.file("missing.tif")), Exception);
  const std::string ico = Convert("-size 16x16 xc:red -size 32x32 xc:blue", "two.ico");
  EXPECT_EQ(CountFileFrames(ico), 2);
  EXPECT_EQ(FileTypeFromExtension(".JPG"), ftJPEG);
  EXPECT_EQ(FileTypeFromExtension("raw"), ftCameraRAW);
  EXPECT_EQ(FileTypeFromExtension(""), 0);
}

TEST_F(ImageIOMembers, DcxStreamSaveReplacesWhatTheStreamHeld) {
  TPxImageIO io;
  iotest::FillPicture(*io.PxBitmap(), 8, 8);
  TMemoryStream stream;
  stream.WriteBuffer(std::string(5000, 'z').data(), 5000);
  io.SaveToStreamDCX(stream);
  ASSERT_FALSE(io.Aborting());
  stream.SetPosition(0);
  uint32_t magic = 0;
  stream.ReadBuffer(&magic, 4);
  EXPECT_EQ(magic, 0x3ADE68B1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), stream.Size()).find("zzzz"),
            std::string::npos);
}

}  // namespace
