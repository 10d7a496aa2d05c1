// Shared by the TIFF writer, editor and EXIF tests: pictures in every pixel format, our
// writer into memory, and what the reference tools make of a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/pnm_image.h"

namespace tifftest {

// A picture of the pixel format with varied content; the same for the same arguments.
// Palette pictures use `colors` entries; px24RGB with alpha gets a partly transparent
// alpha channel.
TPxBitmap Picture(TPxPixelFormat pf, int width, int height, int colors = 200, bool alpha = false);

struct Written {
  std::vector<uint8_t> bytes;
  Integer result = 0;
  bool aborted = false;
};

// EncodeTiff into memory: a new file, or an insert into `into`.
Written Encode(TPxBitmap* bitmap, TIOParamsVals& params, const std::vector<uint8_t>* into = nullptr);

// The picture's samples as ImageMagick reports them: 8-bit RGB (16-bit when deep), the
// raw inks of a CMYK picture, or RGB with alpha.
enum class Samples { Rgb8, Rgb16, Cmyk8, Rgba8 };
bwtest::PnmImage Expected(const TPxBitmap& bitmap, Samples kind);
// ImageMagick's decoding of page `page` of a file, as the same samples; fails the test
// when convert fails.
bwtest::PnmImage ImageMagickSamples(const std::string& path, Samples kind, int page = 0);

// libtiff's own RGBA decoding (tiff2rgba) of the first page as 8-bit RGB: the reference
// for old-style JPEG pages, which this ImageMagick decodes wrongly.
bwtest::PnmImage LibtiffRgbSamples(const std::string& path);

// tiffinfo -D over every page: exit status and everything it said.
struct ToolReport {
  int exit_code = -1;
  std::string out;
};
ToolReport TiffInfo(const std::string& path);
// Pages libtiff finds in the file.
int TiffInfoPages(const std::string& path);


// One directory of a TIFF in memory, loaded by the directory layer for tag checks.
struct Directory {
  TMemoryStream stream;
  TTIFFEnv env;
  Integer pages = 0;
  bool ok = false;
  bool Has(Word tag) const { return FindTiffTag(env, tag) >= 0; }
  Integer Int(Word tag) const { return GetTiffTagInteger(env, tag, -1); }
  const TTIFFTAG* Entry(Word tag) const;
};
// Page `page` of the file; with `sub` the directory the page's tag `sub` points at.
void LoadDirectory(const std::vector<uint8_t>& file, Integer page, Directory& out, Word sub = 0);

}  // namespace tifftest
