// The routing of the generic operations to the format members, as tables: the save table by
// type number and extension (first group wins), the loads by extension, type and content,
// the stream saves by type. Each row is checked twice: the table names the right member,
// and the generic operation reaches that member's codec (its file type, its output, or,
// for a codec on the list of those not built yet, a clean failure that leaves no file
// behind). A writer off that list that fails is a failure of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "imageio/io/detect.h"
#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/format_routes.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/registry.h"
#include "platform/core/stream.h"
#include "platform/core/text.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/test_support.h"
#include "tests/support/unbuilt_formats.h"

namespace {

using bwtest::CodecSide;
using bwtest::NotBuiltYet;

using FileMember = void (TPxImageIO::*)(const std::string&);
using StreamMember = void (TPxImageIO::*)(TStream&);

struct SaveRow {
  const char* name;
  Integer image_format;
  Integer type;  // the group that must win
  FileMember member;
};

const SaveRow kSaveRows[] = {
    {"a.jpg", -1, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    {"a.jpeg", -1, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    {"a.jpe", -1, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    {"a.jif", -1, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    {"a.jp2", -1, ftJP2, &TPxImageIO::SaveToFileJP2},
    {"a.j2k", -1, ftJ2K, &TPxImageIO::SaveToFileJ2K},
    {"a.jpc", -1, ftJ2K, &TPxImageIO::SaveToFileJ2K},
    {"a.j2c", -1, ftJ2K, &TPxImageIO::SaveToFileJ2K},
    {"a.pcx", -1, ftPCX, &TPxImageIO::SaveToFilePCX},
    {"a.dcx", -1, ftDCX, &TPxImageIO::SaveToFileDCX},
    {"a.gif", -1, ftGIF, &TPxImageIO::SaveToFileGIF},
    {"a.tif", -1, ftTIFF, &TPxImageIO::SaveToFileTIFF},
    {"a.tiff", -1, ftTIFF, &TPxImageIO::SaveToFileTIFF},
    {"a.fax", -1, ftTIFF, &TPxImageIO::SaveToFileTIFF},
    {"a.g3f", -1, ftTIFF, &TPxImageIO::SaveToFileTIFF},
    {"a.g3n", -1, ftTIFF, &TPxImageIO::SaveToFileTIFF},
    {"a.png", -1, ftPNG, &TPxImageIO::SaveToFilePNG},
    {"a.bmp", -1, ftBMP, &TPxImageIO::SaveToFileBMP},
    {"a.dib", -1, ftBMP, &TPxImageIO::SaveToFileBMP},
    {"a.rle", -1, ftBMP, &TPxImageIO::SaveToFileBMP},
    {"a.tga", -1, ftTGA, &TPxImageIO::SaveToFileTGA},
    {"a.targa", -1, ftTGA, &TPxImageIO::SaveToFileTGA},
    {"a.vda", -1, ftTGA, &TPxImageIO::SaveToFileTGA},
    {"a.icb", -1, ftTGA, &TPxImageIO::SaveToFileTGA},
    {"a.vst", -1, ftTGA, &TPxImageIO::SaveToFileTGA},
    {"a.win", -1, ftTGA, &TPxImageIO::SaveToFileTGA},
    {"a.pxm", -1, ftPXM, &TPxImageIO::SaveToFilePXM},
    {"a.pbm", -1, ftPXM, &TPxImageIO::SaveToFilePXM},
    {"a.pgm", -1, ftPXM, &TPxImageIO::SaveToFilePXM},
    {"a.ppm", -1, ftPXM, &TPxImageIO::SaveToFilePXM},
    {"a.ico", -1, ftICO, &TPxImageIO::SaveToFileICO},
    {"a.wbmp", -1, ftWBMP, &TPxImageIO::SaveToFileWBMP},
    {"a.ps", -1, ftPS, &TPxImageIO::SaveToFilePS},
    {"a.eps", -1, ftPS, &TPxImageIO::SaveToFilePS},
    {"a.pdf", -1, ftPDF, &TPxImageIO::SaveToFilePDF},
    {"a.psd", -1, ftPSD, &TPxImageIO::SaveToFilePSD},
    {"a.hdp", -1, ftHDPhoto, &TPxImageIO::SaveToFileHDP},
    {"a.wdp", -1, ftHDPhoto, &TPxImageIO::SaveToFileHDP},
    {"a.jxr", -1, ftHDPhoto, &TPxImageIO::SaveToFileHDP},
    // The type number is tested in each group before the extension, groups in order.
    {"type-before-extension.png", ftJPEG, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    {"earlier-group.jpg", ftPNG, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    {"gif-group-first.gif", ftTIFF, ftGIF, &TPxImageIO::SaveToFileGIF},
    {"postscript-group-first.pdf", ftPS, ftPS, &TPxImageIO::SaveToFilePS},
    {"type-alone.unknownext", ftPNG, ftPNG, &TPxImageIO::SaveToFilePNG},
    {"UPPER.TIF", -1, ftTIFF, &TPxImageIO::SaveToFileTIFF},
    {"Mixed.JpG", -1, ftJPEG, &TPxImageIO::SaveToFileJpeg},
    // The platform views' own formats have no view here: the search goes on to the
    // registry, whose built-in records write nothing.
    {"layers.all", -1, 0, nullptr},
    {"layers.lyr", -1, 0, nullptr},
    {"nothing.unknownext", -1, 0, nullptr},
    {"raw-pixels.x", ftRawPixels, 0, nullptr},
};

// Formats whose files content detection cannot tell.
bool Detectable(Integer type) { return type != ftPS && type != ftPDF && type != ftWBMP; }

class ImageIORoutes : public testing::Test {
 protected:
  // Other tests register formats of their own: the routes are checked against the built-in
  // table alone, rebuilt as the program's start builds it.
  void SetUp() override { InitFileFormats(); }
  bwtest::TempDir dir;
};

TEST_F(ImageIORoutes, SaveTableFirstGroupWins) {
  for (const SaveRow& row : kSaveRows) {
    const std::string name = row.name;
    const std::string ext = LowerCase(name.substr(name.rfind('.')));
    EXPECT_TRUE(BuiltinFileSave(row.image_format, ext) == TPxFileRoute{row.member}) << name;

    TPxImageIO io;
    iotest::FillPicture(*io.PxBitmap(), 24, 16);
    io.Params().SetFileType(999);
    const std::string path = dir.file(name);
    io.SaveToFile(path, row.image_format);
    if (!row.member) {
      EXPECT_TRUE(io.Aborting()) << name;
      EXPECT_EQ(io.Params().FileType(), 999) << name;
      EXPECT_FALSE(std::filesystem::exists(path)) << name;
      continue;
    }
    EXPECT_EQ(io.Params().FileType(), row.type) << name;
    ASSERT_EQ(io.Aborting(), NotBuiltYet(row.type, CodecSide::kWrite)) << name << ": " << io.LastFailureReason();
    if (io.Aborting()) {
      // A codec not built yet leaves no file behind.
      EXPECT_FALSE(std::filesystem::exists(path)) << name;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    EXPECT_GT(std::filesystem::file_size(path), 0u) << name;
    if (Detectable(row.type)) {
      EXPECT_EQ(DetectFileFileType(path, false), row.type) << name;
    }
  }
}

TEST_F(ImageIORoutes, SaveDoesNotTouchAnExistingFileWhenTheWriterWritesNothing) {
  // A writer that fails before its first byte (a codec not built yet) leaves the file as
  // it was; one that wrote has replaced it.
  for (const SaveRow& row : kSaveRows) {
    if (!row.member) continue;
    const std::string path = dir.file(std::string("existing-") + row.name);
    bwtest::WriteFileText(path, "keep me");
    TPxImageIO io;
    iotest::FillPicture(*io.PxBitmap(), 8, 8);
    io.SaveToFile(path, row.image_format);
    EXPECT_EQ(io.Aborting(), NotBuiltYet(row.type, CodecSide::kWrite)) << row.name << ": " << io.LastFailureReason();
    if (io.Aborting()) {
      EXPECT_EQ(bwtest::ReadFileBytes(path).size(), 7u) << row.name;
    } else {
      EXPECT_NE(bwtest::ReadFileBytes(path).size(), 7u) << row.name;
    }
  }
}

// Every file that a save by extension wrote comes back by its name, by its content and from
// a stream through the reader of its type: the picture's size and the type arrive, so the
// route reached the codec and not only the member.
TEST_F(ImageIORoutes, SavedFilesLoadBackThroughTheReaderOfTheirType) {
  int loaded = 0;
  for (const SaveRow& row : kSaveRows) {
    if (!row.member || row.image_format != -1) continue;
    TPxImageIO io;
    iotest::FillPicture(*io.PxBitmap(), 24, 16);
    const std::string path = dir.file(std::string("back-") + row.name);
    io.SaveToFile(path, -1);
    ASSERT_EQ(io.Aborting(), NotBuiltYet(row.type, CodecSide::kWrite)) << row.name << ": " << io.LastFailureReason();
    if (NotBuiltYet(row.type, CodecSide::kWrite)) continue;  // no writer yet, as asserted just above
    if (!BuiltinFileLoad(row.type, false)) continue;  // written, never read
    // Icons are written at the sizes of the icon size list.
    const int width = row.type == ftICO ? io.Params().ICO_Sizes[0].Width : 24;
    const int height = row.type == ftICO ? io.Params().ICO_Sizes[0].Height : 16;
    const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
    // A few save extensions (".win" is written as Targa) are no reading extension of their
    // type: such files load by content only.
    const std::string ext = std::filesystem::path(path).extension().string();
    const bool by_name = FileTypeFromExtension(ext) == row.type;
    const std::function<void(TPxImageIO&)> loads[] = {
        [&](TPxImageIO& o) { o.LoadFromFile(path, by_name ? -1 : row.type); },
        [&](TPxImageIO& o) { o.LoadFromFileAuto(path); },
        [&](TPxImageIO& o) { o.LoadFromBuffer(bytes.data(), Integer(bytes.size()), row.type); },
    };
    const bool readable = !NotBuiltYet(row.type, CodecSide::kRead);
    for (const auto& load : loads) {
      TPxImageIO back;
      load(back);
      EXPECT_EQ(back.Aborting(), !readable) << row.name << ": " << back.LastFailureReason();
      if (!readable) continue;
      EXPECT_EQ(back.Params().FileType(), row.type) << row.name;
      EXPECT_EQ(back.PxBitmap()->Width(), width) << row.name;
      EXPECT_EQ(back.PxBitmap()->Height(), height) << row.name;
    }
    ++loaded;
  }
  EXPECT_GT(loaded, 0);
}

struct LoadRow {
  Integer type;
  FileMember file;
  StreamMember stream;
  Integer (TPxImageIO::*file_counting)(const std::string&) = nullptr;
  Integer (TPxImageIO::*stream_counting)(TStream&) = nullptr;
};

const LoadRow kLoadRows[] = {
    {ftTIFF, nullptr, nullptr, &TPxImageIO::LoadFromFileTIFF, &TPxImageIO::LoadFromStreamTIFF},
    {ftGIF, nullptr, nullptr, &TPxImageIO::LoadFromFileGIF, &TPxImageIO::LoadFromStreamGIF},
    {ftJPEG, &TPxImageIO::LoadFromFileJpeg, &TPxImageIO::LoadFromStreamJpeg},
    {ftPCX, &TPxImageIO::LoadFromFilePCX, &TPxImageIO::LoadFromStreamPCX},
    {ftBMP, &TPxImageIO::LoadFromFileBMP, &TPxImageIO::LoadFromStreamBMP},
    {ftICO, &TPxImageIO::LoadFromFileICO, &TPxImageIO::LoadFromStreamICO},
    {ftCUR, &TPxImageIO::LoadFromFileCUR, &TPxImageIO::LoadFromStreamCUR},
    {ftPNG, &TPxImageIO::LoadFromFilePNG, &TPxImageIO::LoadFromStreamPNG},
    {ftTGA, &TPxImageIO::LoadFromFileTGA, &TPxImageIO::LoadFromStreamTGA},
    {ftPXM, &TPxImageIO::LoadFromFilePXM, &TPxImageIO::LoadFromStreamPXM},
    {ftJP2, &TPxImageIO::LoadFromFileJP2, &TPxImageIO::LoadFromStreamJP2},
    {ftJ2K, &TPxImageIO::LoadFromFileJ2K, &TPxImageIO::LoadFromStreamJ2K},
    {ftWBMP, &TPxImageIO::LoadFromFileWBMP, &TPxImageIO::LoadFromStreamWBMP},
    {ftDCX, &TPxImageIO::LoadFromFileDCX, &TPxImageIO::LoadFromStreamDCX},
    {ftCameraRAW, &TPxImageIO::LoadFromFileRAW, &TPxImageIO::LoadFromStreamRAW},
    {ftRawPixels, nullptr, &TPxImageIO::LoadFromStreamBMPRAW},
    {ftPSD, &TPxImageIO::LoadFromFilePSD, &TPxImageIO::LoadFromStreamPSD},
    {ftDICOM, &TPxImageIO::LoadFromFileDICOM, &TPxImageIO::LoadFromStreamDICOM},
    {ftHDPhoto, &TPxImageIO::LoadFromFileHDP, &TPxImageIO::LoadFromStreamHDP},
    // Read by the platform or not at all: no member.
    {ftWMF, nullptr, nullptr},
    {ftEMF, nullptr, nullptr},
    {ftPS, nullptr, nullptr},
    {ftPDF, nullptr, nullptr},
    {ftVectorObjects, nullptr, nullptr},
    {ftLayers, nullptr, nullptr},
    {ftLayersAndObjects, nullptr, nullptr},
};

TEST_F(ImageIORoutes, LoadTablesNameTheMemberOfEachType) {
  for (const LoadRow& row : kLoadRows) {
    EXPECT_TRUE(BuiltinFileLoad(row.type, false) == (TPxFileRoute{row.file, row.file_counting})) << row.type;
    const bool by_content = row.type != ftWBMP && row.type != ftRawPixels;
    EXPECT_TRUE(BuiltinStreamLoad(row.type, false) == (TPxStreamRoute{row.stream, row.stream_counting})) << row.type;
    EXPECT_TRUE(BuiltinStreamLoad(row.type, true) ==
                (by_content ? TPxStreamRoute{row.stream, row.stream_counting} : TPxStreamRoute{}))
        << row.type;
  }
  EXPECT_TRUE(BuiltinFileLoad(ftRawPixels, true) == TPxFileRoute{&TPxImageIO::LoadFromFileBMPRAW});
}

// Every registered extension reaches the member of its record's type; the data here is no
// image at all, so the member fails, but it records its type as it ends.
TEST_F(ImageIORoutes, LoadFromFileReachesTheMemberOfTheExtensionsType) {
  for (const auto& info : FileFormats()) {
    const TPxFileRoute member = BuiltinFileLoad(info->FileType, false);
    for (Integer i = 0; i < CountFormatExtensions(info->FileType); ++i) {
      const std::string path = dir.file("junk." + GetFormatExtension(info->FileType, i));
      bwtest::WriteFileText(path, std::string(300, 'j'));
      TPxImageIO io;
      io.Params().SetFileType(999);
      int finished = 0;
      io.OnFinishWork = [&](void*) { ++finished; };
      io.LoadFromFile(path, -1);
      EXPECT_TRUE(io.Aborting()) << path;
      EXPECT_EQ(finished, 1) << path;
      EXPECT_EQ(io.Params().FileType(), member ? info->FileType : 999) << path;
    }
  }
}

TEST_F(ImageIORoutes, LoadFromStreamFormatReachesTheMemberOfTheType) {
  const std::string junk(300, 'j');
  for (const LoadRow& row : kLoadRows) {
    if (!row.stream && !row.stream_counting) continue;
    TPxImageIO io;
    io.Params().SetFileType(999);
    if (row.type == ftRawPixels) io.PxBitmap()->Allocate(4, 4, px24RGB);
    TPxMemStream stream(junk.data(), Int64(junk.size()));
    io.LoadFromStreamFormat(stream, row.type);
    EXPECT_EQ(io.Params().FileType(), row.type) << row.type;
  }
}

TEST_F(ImageIORoutes, StreamSaveTableAndItsCodecs) {
  const Integer types[] = {ftTIFF, ftGIF, ftJPEG, ftPCX, ftBMP, ftICO, ftPNG, ftTGA, ftPXM,
                           ftJP2, ftJ2K, ftWBMP, ftPS, ftPDF, ftDCX, ftPSD, ftHDPhoto};
  const StreamMember members[] = {
      &TPxImageIO::SaveToStreamTIFF, &TPxImageIO::SaveToStreamGIF, &TPxImageIO::SaveToStreamJpeg,
      &TPxImageIO::SaveToStreamPCX,  &TPxImageIO::SaveToStreamBMP, &TPxImageIO::SaveToStreamICO,
      &TPxImageIO::SaveToStreamPNG,  &TPxImageIO::SaveToStreamTGA, &TPxImageIO::SaveToStreamPXM,
      &TPxImageIO::SaveToStreamJP2,  &TPxImageIO::SaveToStreamJ2K, &TPxImageIO::SaveToStreamWBMP,
      &TPxImageIO::SaveToStreamPS,   &TPxImageIO::SaveToStreamPDF, &TPxImageIO::SaveToStreamDCX,
      &TPxImageIO::SaveToStreamPSD,  &TPxImageIO::SaveToStreamHDP};
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_TRUE(BuiltinStreamSave(types[i]) == TPxStreamRoute{members[i]}) << types[i];
    TPxImageIO io;
    iotest::FillPicture(*io.PxBitmap(), 24, 16);
    TMemoryStream stream;
    io.SaveToStream(stream, types[i]);
    EXPECT_EQ(io.Aborting(), NotBuiltYet(types[i], CodecSide::kWrite)) << types[i] << ": " << io.LastFailureReason();
    if (io.Aborting() || !Detectable(types[i])) continue;
    stream.SetPosition(0);
    EXPECT_EQ(DetectStreamFileType(stream), types[i]) << types[i];
  }
  for (Integer other : {ftUnknown, ftCUR, ftWMF, ftRawPixels, ftCameraRAW, ftDICOM, ftLayers, 4711})
    EXPECT_FALSE(BuiltinStreamSave(other)) << other;
}

}  // namespace
