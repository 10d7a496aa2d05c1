/*
 * Brings pictures from two sources into one plain form, RGB samples with a separate alpha, and
 * measures how far two of them differ. Files go through ImageMagick, which writes PAM files into a
 * temporary directory that are then parsed here; bitmaps are read by scan line after conversion
 * where needed. Failure on either way gives a frame of zero size, which callers can test with
 * ok().
 */
#include "magick_frame.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "platform/pximage/pixel_convert.h"
#include "test_support.h"

namespace bwtest {

namespace {

// A PAM file as ImageMagick writes it at depth 8: gray, gray with alpha, RGB or RGB with
// alpha. Empty on anything else.
RgbaFrame ReadPam(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  RgbaFrame out;
  // The samples start right after this line, so its newline belongs to the search text.
  const std::string end_tag = "ENDHDR\n";
  const auto end = std::search(bytes.begin(), bytes.end(), end_tag.begin(), end_tag.end());
  if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] != '7' || end == bytes.end()) return out;
  std::istringstream header(std::string(bytes.begin(), end));
  std::string word;
  int width = 0, height = 0, depth = 0, maxval = 0;
  while (header >> word) {
    if (word == "WIDTH") header >> width;
    else if (word == "HEIGHT") header >> height;
    else if (word == "DEPTH") header >> depth;
    else if (word == "MAXVAL") header >> maxval;
  }
  const size_t at = size_t(end - bytes.begin()) + end_tag.size();
  const size_t pixels = size_t(width) * size_t(height);
  // One byte per sample is assumed below, hence the demand for 255 as the maximum. Data shorter
  // than the header promises give an empty frame rather than a partial one.
  if (width <= 0 || height <= 0 || depth < 1 || depth > 4 || maxval != 255 || at + pixels * depth > bytes.size())
    return out;
  const bool color = depth >= 3, alpha = depth == 2 || depth == 4;
  out.width = width;
  out.height = height;
  out.rgb.reserve(pixels * 3);
  out.alpha.reserve(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = bytes.data() + at + i * size_t(depth);
    // Gray is repeated in all three colours: the depth 2 pixel 90, 255 becomes 90, 90, 90 with
    // alpha 255.
    out.rgb.insert(out.rgb.end(), {p[0], p[color ? 1 : 0], p[color ? 2 : 0]});
    out.alpha.push_back(alpha ? p[depth - 1] : 255);
  }
  return out;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return std::numeric_limits<int>::max();
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

}  // namespace

RgbaFrame MagickDecode(const std::string& path, int frame, MagickStatus status) {
  TempDir dir;
  // The index in brackets makes ImageMagick read a single frame, so just one PAM file is written.
  const std::string source = frame < 0 ? path + "[0]" : path + "[" + std::to_string(frame) + "]";
  const std::string pam = dir.file("frame.pam");
  const CommandResult r =
      Run(std::string(kConvert) + " " + Quote(source) + " +repage -depth 8 " + Quote("pam:" + pam) + " 2>/dev/null");
  // With MayComplain the exit code is ignored and whatever was written decides the result.
  if (r.exit_code != 0 && status == MagickStatus::MustSucceed) return {};
  return ReadPam(pam);
}

std::vector<RgbaFrame> MagickDecodeFrames(const std::string& path) {
  TempDir dir;
  std::vector<RgbaFrame> frames;
  // With +adjoin each frame goes to its own file, numbered from 0 through the %d in the name.
  if (Run(std::string(kConvert) + " " + Quote(path) + " +repage -depth 8 +adjoin " + Quote("pam:" + dir.file("f-%d.pam")))
          .exit_code != 0)
    return frames;
  // The first missing number ends the list. A file that cannot be parsed still adds an empty
  // frame, so indexes keep matching the frames.
  for (int i = 0; std::filesystem::exists(dir.file("f-" + std::to_string(i) + ".pam")); ++i)
    frames.push_back(ReadPam(dir.file("f-" + std::to_string(i) + ".pam")));
  return frames;
}

RgbaFrame BitmapFrame(const TPxBitmap& bitmap) {
  RgbaFrame out;
  // Declared outside the branch because source may point at it until the last row is read.
  TPxBitmap rgb;
  const TPxBitmap* source = &bitmap;
  if (bitmap.PixelFormat() != px24RGB) {
    if (!PxConvertBitmap(bitmap, rgb, px24RGB)) return out;
    source = &rgb;
  }
  out.width = bitmap.Width();
  out.height = bitmap.Height();
  // Taken from the given bitmap, not from the converted copy.
  const TPxBitmap* alpha = bitmap.AlphaChannelIfAny();
  for (int y = 0; y < out.height; ++y) {
    const Byte* p = source->GetScanLine(y);
    const Byte* a = alpha ? alpha->GetScanLine(y) : nullptr;
    for (int x = 0; x < out.width; ++x, p += 3) {
      // Scan lines hold blue, green, red, so the order is turned round here.
      out.rgb.insert(out.rgb.end(), {p[2], p[1], p[0]});
      out.alpha.push_back(a ? a[x] : 255);
    }
  }
  return out;
}

int MaxRgbDifference(const RgbaFrame& a, const RgbaFrame& b) {
  // Comparing sample counts alone would let a 2 x 6 frame pass against a 3 x 4 one, as both have
  // 12 pixels.
  if (a.width != b.width || a.height != b.height) return std::numeric_limits<int>::max();
  return MaxDifference(a.rgb, b.rgb);
}

int MaxAlphaDifference(const RgbaFrame& a, const RgbaFrame& b) {
  if (a.width != b.width || a.height != b.height) return std::numeric_limits<int>::max();
  return MaxDifference(a.alpha, b.alpha);
}

}  // namespace bwtest
