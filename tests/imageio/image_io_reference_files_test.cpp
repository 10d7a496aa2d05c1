// A file of every format the I/O object reads, made by a reference tool, loads by its name and
// gives the picture the tool wrote; a format on the list of those not built yet fails cleanly
// instead, until its reader lands and it comes off the list.
#include <gtest/gtest.h>

#include "imageio/io/image_io.h"
#include "imagebase/registry/file_types.h"
#include "tests/support/test_support.h"
#include "tests/support/unbuilt_formats.h"

namespace {

struct ReferenceFile {
  Integer type;
  const char* name;
  // Made from "source.ppm" in the folder; %s stands for the folder.
  const char* make;
};

// Camera RAW is missing: no tool here writes a raw file.
const ReferenceFile kFiles[] = {
    {ftJPEG, "a.jpg", "convert %s/source.ppm %s/a.jpg"},
    {ftPNG, "a.png", "convert %s/source.ppm %s/a.png"},
    {ftGIF, "a.gif", "convert %s/source.ppm %s/a.gif"},
    {ftTIFF, "a.tif", "convert %s/source.ppm -compress lzw %s/a.tif"},
    {ftBMP, "a.bmp", "convert %s/source.ppm -type TrueColor bmp3:%s/a.bmp"},
    {ftPCX, "a.pcx", "convert %s/source.ppm %s/a.pcx"},
    {ftDCX, "a.dcx", "convert %s/source.ppm %s/a.dcx"},
    {ftTGA, "a.tga", "convert %s/source.ppm %s/a.tga"},
    {ftPXM, "a.pgm", "convert %s/source.ppm %s/a.pgm"},
    {ftICO, "a.ico", "convert %s/source.ppm %s/a.ico"},
    {ftWBMP, "a.wbmp", "convert %s/source.ppm %s/a.wbmp"},
    {ftJP2, "a.jp2", "opj_compress -n 3 -i %s/source.ppm -o %s/a.jp2"},
    {ftJ2K, "a.j2k", "opj_compress -n 3 -i %s/source.ppm -o %s/a.j2k"},
    {ftPSD, "a.psd", "convert %s/source.ppm -depth 8 %s/a.psd"},
    {ftDICOM, "a.dcm", "convert %s/source.ppm %s/d.jpg && img2dcm %s/d.jpg %s/a.dcm"},
    {ftHDPhoto, "a.jxr", "convert %s/source.ppm -type TrueColor bmp3:%s/h.bmp && JxrEncApp -i %s/h.bmp -o %s/a.jxr"},
};

std::string Command(const char* pattern, const std::string& folder) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += bwtest::Quote(folder);
      ++p;
    } else {
      out += *p;
    }
  }
  // The tests use ImageMagick from its fixed place.
  if (out.rfind("convert ", 0) == 0) out = std::string(bwtest::kConvert) + out.substr(7);
  return out;
}

TEST(ImageIOReferenceFiles, EachReadsUnlessItsReaderIsNotBuiltYet) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert, "opj_compress", "img2dcm", "JxrEncApp"}));
  bwtest::TempDir dir;
  const std::string folder = dir.path().string();
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 24x16 gradient:red-blue " +
                        bwtest::Quote(dir.file("source.ppm")))
                .exit_code,
            0);
  for (const ReferenceFile& f : kFiles) {
    ASSERT_EQ(bwtest::Run(Command(f.make, folder) + " >/dev/null 2>&1").exit_code, 0) << f.name;
    const bool built = !bwtest::NotBuiltYet(f.type, bwtest::CodecSide::kRead);
    TPxImageIO io;
    io.LoadFromFile(dir.file(f.name));
    EXPECT_EQ(io.Aborting(), !built) << f.name << (built ? " fails: " : " reads: its reader is built, take it off the list")
                                     << io.LastFailureReason();
    EXPECT_EQ(io.Params().FileType(), f.type) << f.name;
    if (!built) continue;
    EXPECT_EQ(io.PxBitmap()->Width(), 24) << f.name;
    EXPECT_EQ(io.PxBitmap()->Height(), 16) << f.name;
  }
}

}  // namespace
