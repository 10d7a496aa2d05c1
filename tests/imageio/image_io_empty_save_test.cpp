// An image that holds no picture (a load that read nothing, a container never filled) is
// never saved: every save of the I/O object fails with its reason before a file exists, a
// file of the name is left as it was, no file is left half made beside it, and nothing
// leaves the call raised. Each writer called on its own refuses it the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codecs/more/bmp/bmp.h"
#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/ico/ico.h"
#include "codecs/more/jpeg2000/jpeg2000.h"
#include "codecs/more/pcx/pcx.h"
#include "codecs/more/pdf/pdf.h"
#include "codecs/more/pnm/pnm.h"
#include "codecs/more/postscript/postscript.h"
#include "codecs/more/rawbuf/rawbuf.h"
#include "codecs/more/tga/tga.h"
#include "codecs/more/wbmp/wbmp.h"
#include "codecs/photo/gif/gif.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/png/png.h"
#include "codecs/photo/psd/psd.h"
#include "codecs/photo/tiff/tiff.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/failure_reasons.h"
#include "imageio/io/image_io.h"
#include "platform/core/stream.h"
#include "tests/imageio/image_io_fake_codec.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using FileSave = std::function<void(TPxImageIO&, const std::string&)>;

struct FileRoute {
  const char* name;
  const char* file;  // the name saved to, in the test's folder
  FileSave save;
  // The route adds to a file that is there (an insert): it is never tried on a new name.
  bool adds_to_a_file = false;
};

FileSave ByName() {
  return [](TPxImageIO& io, const std::string& path) { io.SaveToFile(path); };
}

#define MEMBER(member) [](TPxImageIO& io, const std::string& path) { io.member(path); }

const FileRoute kFileRoutes[] = {
    {"jpeg", "out.jpg", ByName()},
    {"jpeg2000_file", "out.jp2", ByName()},
    {"jpeg2000_code_stream", "out.j2k", ByName()},
    {"pcx", "out.pcx", ByName()},
    {"dcx", "out.dcx", ByName()},
    {"gif", "out.gif", ByName()},
    {"tiff", "out.tif", ByName()},
    {"png", "out.png", ByName()},
    {"bmp", "out.bmp", ByName()},
    {"targa", "out.tga", ByName()},
    {"pnm", "out.ppm", ByName()},
    {"icon", "out.ico", ByName()},
    {"wbmp", "out.wbmp", ByName()},
    {"postscript", "out.ps", ByName()},
    {"pdf", "out.pdf", ByName()},
    {"psd", "out.psd", ByName()},
    {"hd_photo", "out.jxr", ByName()},
    {"plug_in_format", "out.bwfk", ByName()},
    {"raw_pixels", "out.raw", MEMBER(SaveToFileBMPRAW)},
    {"base64_text", "out.txt",
     [](TPxImageIO& io, const std::string& path) { io.SaveToText(path, ftPNG, pxtfBase64); }},
    {"ascii_art", "art.txt",
     [](TPxImageIO& io, const std::string& path) { io.SaveToText(path, ftBMP, pxtfASCIIArt); }},
    {"tiff_insert", "pages.tif", MEMBER(InsertToFileTIFF), true},
    {"tiff_replace", "pages.tif", MEMBER(ReplaceFileTIFF), true},
    {"gif_insert", "frames.gif", MEMBER(InsertToFileGIF), true},
    {"gif_replace", "frames.gif", MEMBER(ReplaceFileGIF), true},
    {"dcx_insert", "pages.dcx", MEMBER(InsertToFileDCX), true},
};

#undef MEMBER

class EmptyImageFileSave : public testing::TestWithParam<FileRoute> {
 protected:
  // The user's file of the name: a picture the format's own save made, where it has one.
  Bytes MakeOriginal(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".raw" || ext == ".txt") {
      bwtest::WriteFileText(path, "the user's own bytes");
    } else {
      TPxImageIO maker;
      iotest::FillPicture(*maker.PxBitmap(), 12, 8);
      maker.SaveToFile(path);
      EXPECT_FALSE(maker.Aborting()) << maker.LastFailureReason();
    }
    return bwtest::ReadFileBytes(path);
  }

  std::vector<std::string> FolderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    return names;
  }

  // Saves the empty container along the route and checks the failure it gives.
  void SaveEmpty(const std::string& path) {
    TPxImageIO io;
    ASSERT_TRUE(io.PxBitmap()->IsEmpty());
    int finished = 0;
    io.OnFinishWork = [&](void*) { ++finished; };
    EXPECT_NO_THROW(GetParam().save(io, path));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastFailureReason(), kEmptyImageReason);
    EXPECT_EQ(finished, 1);
    EXPECT_NE(io.Params().FileName(), path) << "the object names no file it did not write";
  }

  bwtest::TempDir dir;
};

fakecodec::Controls& RegisterFakeFormat() {
  (void)fakecodec::FileType();
  return fakecodec::Ctl();
}

TEST_P(EmptyImageFileSave, FailsWithItsReasonAndLeavesEveryFileAsItWas) {
  const FileRoute& route = GetParam();
  RegisterFakeFormat();
  const std::string path = dir.file(route.file);
  if (!route.adds_to_a_file) {
    SCOPED_TRACE("a new file");
    SaveEmpty(path);
    EXPECT_EQ(FolderContents(), std::vector<std::string>{});
  }
  SCOPED_TRACE("over the user's file");
  const Bytes original = MakeOriginal(path);
  ASSERT_FALSE(original.empty());
  SaveEmpty(path);
  EXPECT_EQ(bwtest::ReadFileBytes(path), original);
  EXPECT_EQ(FolderContents(), std::vector<std::string>{route.file});
}

INSTANTIATE_TEST_SUITE_P(Routes, EmptyImageFileSave, testing::ValuesIn(kFileRoutes),
                         [](const testing::TestParamInfo<FileRoute>& info) { return std::string(info.param.name); });

// Every format the object writes to a stream: nothing is written, and the reason is given.
TEST(EmptyImageStreamSave, EveryFormatFailsWithItsReasonAndWritesNothing) {
  const std::pair<const char*, Integer> formats[] = {
      {"TIFF", ftTIFF}, {"GIF", ftGIF},   {"JPEG", ftJPEG}, {"PCX", ftPCX},   {"BMP", ftBMP},     {"ICO", ftICO},
      {"PNG", ftPNG},   {"TGA", ftTGA},   {"PNM", ftPXM},   {"JP2", ftJP2},   {"J2K", ftJ2K},     {"WBMP", ftWBMP},
      {"PS", ftPS},     {"PDF", ftPDF},   {"DCX", ftDCX},   {"PSD", ftPSD},   {"HD Photo", ftHDPhoto},
      {"plug-in", fakecodec::FileType()},
  };
  for (const auto& [name, type] : formats) {
    SCOPED_TRACE(name);
    TPxImageIO io;
    TMemoryStream stream;
    EXPECT_NO_THROW(io.SaveToStream(stream, type));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastFailureReason(), kEmptyImageReason);
    EXPECT_EQ(stream.Size(), 0);
  }
  TPxImageIO io;
  TMemoryStream raw;
  io.SaveToStreamBMPRAW(raw);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), kEmptyImageReason);
  EXPECT_EQ(raw.Size(), 0);
}

// A page added to a TIFF in a stream: the stream keeps its pages and its bytes.
TEST(EmptyImageStreamSave, ATiffStreamKeepsItsPages) {
  TPxImageIO maker;
  iotest::FillPicture(*maker.PxBitmap(), 12, 8);
  TMemoryStream made;
  maker.SaveToStreamTIFF(made);
  ASSERT_FALSE(maker.Aborting());
  const Bytes original = made.Release();
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "insert");
    TMemoryStream stream;
    stream.WriteBuffer(original.data(), Int64(original.size()));
    TPxImageIO io;
    Integer pages = -1;
    EXPECT_NO_THROW(pages = replace ? io.ReplaceStreamTIFF(stream) : io.InsertToStreamTIFF(stream));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastFailureReason(), kEmptyImageReason);
    EXPECT_LE(pages, 0);
    EXPECT_EQ(stream.Release(), original);
  }
}

// The writers on their own, as the routes and the TIFF and ICO writers inside them call them:
// an empty container is refused with a reason, the stream is left as it was, and nothing is
// raised (the PNG library would take the empty picture for an error and raise it).
using Writer = std::function<void(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec&)>;

struct WriterRow {
  const char* name;
  Writer write;
  Integer adds_to = 0;  // the format of the file the writer adds a page to; 0: a new stream
};

const WriterRow kWriters[] = {
    {"jpeg", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeJpeg(s, b, p, r); }},
    {"png", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodePng(s, b, p, r, nullptr); }},
    {"tiff", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeTiff(s, false, &b, p, r); }},
    {"tiff_insert", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeTiff(s, true, &b, p, r); },
     ftTIFF},
    {"gif", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeGif(s, b, p, r); }},
    {"gif_insert",
     [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { InsertGifFrameStream(s, b, p, r); }, ftGIF},
    {"bmp", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeBmp(s, b, p, r, false); }},
    {"pcx", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodePcx(s, b, p, r); }},
    {"dcx", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeDcx(s, b, p, r); }},
    {"dcx_insert", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeDcx(s, b, p, r); }, ftDCX},
    {"targa", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeTarga(s, b, p, r, nullptr); }},
    {"pnm", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodePxm(s, b, p, r); }},
    {"wbmp", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeWbmp(s, b, p, r); }},
    {"icon",
     [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) {
       const TIOICOSize sizes[] = {{16, 16}};
       const Integer bits[] = {24};
       EncodeIco(s, b, p, r, sizes, bits);
     }},
    {"jpeg2000",
     [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeJpeg2000(s, b, p, r, 0); }},
    {"postscript", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodePostScript(s, b, p, r); }},
    {"pdf", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodePdf(s, b, p, r); }},
    {"psd", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodePhotoshop(s, p, r, b, {}); }},
    {"hd_photo", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeHdPhoto(s, b, p, r); }},
    {"raw_pixels", [](TStream& s, TPxBitmap& b, TIOParamsVals& p, TProgressRec& r) { EncodeBmpRaw(s, b, p, r); }},
};

class EmptyImageWriter : public testing::TestWithParam<WriterRow> {};

TEST_P(EmptyImageWriter, RefusesWithAReasonAndLeavesTheStreamAsItWas) {
  const WriterRow& row = GetParam();
  Bytes original;
  if (row.adds_to != 0) {
    TPxImageIO maker;
    iotest::FillPicture(*maker.PxBitmap(), 12, 8);
    TMemoryStream made;
    maker.SaveToStream(made, row.adds_to);
    ASSERT_FALSE(maker.Aborting()) << maker.LastFailureReason();
    original = made.Release();
  }
  TMemoryStream stream;
  if (!original.empty()) stream.WriteBuffer(original.data(), Int64(original.size()));
  stream.SetPosition(0);
  TPxBitmap empty;
  TIOParamsVals params;
  TAbortFlag aborting{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.Reason = &reason;
  EXPECT_NO_THROW(row.write(stream, empty, params, progress));
  EXPECT_TRUE(aborting);
  EXPECT_NE(reason.Text().find("there is no image to write"), std::string::npos) << reason.Text();
  EXPECT_EQ(stream.Release(), original);
}

INSTANTIATE_TEST_SUITE_P(Writers, EmptyImageWriter, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<WriterRow>& info) { return std::string(info.param.name); });

}  // namespace
