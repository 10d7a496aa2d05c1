/*
 * Makes repeatable test pictures, runs the TIFF writer into memory and produces the sample arrays
 * for both sides of a comparison. A typical test passes a bitmap from Picture to Encode, saves the
 * bytes, and compares Expected with what ImageMagickSamples or LibtiffRgbSamples reads back; both
 * sides share the channel order and range set by Samples. LoadDirectory takes the same bytes
 * through the tag layer instead, for checks on single tags. The global LZW slots are filled during
 * static initialisation, ahead of the test bodies.
 */
#include "tests/codecs/photo/tiff_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "codecs/photo/lzw/lzw_install.h"
#include "codecs/photo/tiff/tiff.h"
#include "platform/pximage/global_settings.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/test_support.h"

namespace tifftest {

namespace {

// The program installs the built-in LZW coders at start-up; so do these tests, before any
// parameters object copies the slots.
const bool kLzwInstalled = (InstallDefaultLzwCoders(PxGlobalSettings()), true);

// The sum wraps at 256, and k changes both slope and offset so that channels differ. Wave(10, 2,
// 1) is 40 + 6 + 50 + 20 % 6 = 98.
Byte Wave(int x, int y, int k) { return Byte((x * (3 + k) + y * (2 + k) + k * 50 + (x * y) % (5 + k)) % 256); }

}  // namespace

TPxBitmap Picture(TPxPixelFormat pf, int width, int height, int colors, bool alpha) {
  TPxBitmap b;
  // This is the one branch that looks at alpha, and it ignores colors.
  if (pf == px24RGB) {
    b = jpegtest::FromPnm(jpegtest::TestPicture(width, height));
    if (alpha) {
      TPxBitmap& a = b.AlphaChannel();
      // Alpha climbs from 0 to 255 across the row, with 0, 16 or 32 added by row and the sum
      // capped at 255. The max keeps a picture one pixel wide from dividing by zero.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) a.GetScanLine(y)[x] = Byte(std::min(255, (x * 255) / std::max(1, width - 1) + 16 * (y % 3)));
      a.SyncFull();
    }
    return b;
  }
  b.Allocate(width, height, pf);
  for (int y = 0; y < height; ++y) {
    Byte* row = b.GetScanLine(y);
    for (int x = 0; x < width; ++x) {
      switch (pf) {
        case px1g:
          // Bits are only set here, so the dark pixels rely on the row starting at zero.
          if (((x / 3 + y / 2) % 3 == 0) != (x == y)) row[x / 8] |= Byte(0x80 >> (x % 8));
          break;
        case px8g: row[x] = Wave(x, y, 0); break;
        // The remainder keeps each index inside the palette, so colors must be at least 1 for
        // px8p.
        case px8p: row[x] = Byte((x * 7 + y * 3 + (x * y) % 5) % colors); break;
        case px16g: reinterpret_cast<Word*>(row)[x] = Word(x * 1499 + y * 811 + (x ^ y) * 7); break;
        case px48RGB:
          for (int c = 0; c < 3; ++c) reinterpret_cast<Word*>(row)[x * 3 + c] = Word(x * (1201 + c * 97) + y * (613 + c * 31));
          break;
        case pxCMYK:
          for (int c = 0; c < 4; ++c) row[x * 4 + c] = Wave(x, y, c);
          break;
        default: break;
      }
    }
  }
  if (pf == px8p) {
    // Byte wraps the products: entry 5 is 265 - 256 = 9, 220 and 156.
    for (int i = 0; i < colors; ++i) b.SetPalette(i, TRGB{Byte(i * 53), Byte(255 - i * 7), Byte(i * 29 + 11)});
    b.SetPaletteUsed(colors);
  }
  return b;
}

Written Encode(TPxBitmap* bitmap, TIOParamsVals& params, const std::vector<uint8_t>* into) {
  TMemoryStream out;
  if (into && !into->empty()) out.WriteBuffer(into->data(), Int64(into->size()));
  // Back to the start, so that an insert sees the copied file from its first byte. Insert mode
  // follows the pointer, so an empty vector still asks for one.
  out.SetPosition(0);
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  Written w;
  w.result = EncodeTiff(out, into != nullptr, bitmap, params, progress);
  w.aborted = abort.load();
  w.bytes = out.Release();
  return w;
}

bwtest::PnmImage Expected(const TPxBitmap& b, Samples kind) {
  bwtest::PnmImage p;
  p.width = b.Width();
  p.height = b.Height();
  p.channels = kind == Samples::Cmyk8 || kind == Samples::Rgba8 ? 4 : 3;
  p.maxval = kind == Samples::Rgb16 ? 65535 : 255;
  p.samples.resize(size_t(p.width) * p.height * p.channels);
  for (int y = 0; y < p.height; ++y) {
    const Byte* row = b.GetScanLine(y);
    const Byte* alpha = b.HasAlphaChannel() ? b.AlphaChannelIfAny()->GetScanLine(y) : nullptr;
    for (int x = 0; x < p.width; ++x) {
      // The fourth value stays opaque when the bitmap has no alpha channel.
      uint16_t v[4] = {0, 0, 0, 255};
      switch (b.PixelFormat()) {
        case px1g: v[0] = v[1] = v[2] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0; break;
        case px8g: v[0] = v[1] = v[2] = row[x]; break;
        case px8p: {
          const TRGB c = b.GetPalette(row[x]);
          v[0] = c.r, v[1] = c.g, v[2] = c.b;
          break;
        }
        case px16g: v[0] = v[1] = v[2] = reinterpret_cast<const Word*>(row)[x]; break;
        case px48RGB:
          for (int c = 0; c < 3; ++c) v[c] = reinterpret_cast<const Word*>(row)[x * 3 + c];
          break;
        case pxCMYK:
          // Stored inks are inverted, so this gives ink amounts, as a raw cmyk dump does.
          for (int c = 0; c < 4; ++c) v[c] = Byte(255 - row[x * 4 + c]);
          break;
        default:
          // Taken by px24RGB, whose bytes are stored blue first.
          v[0] = row[x * 3 + 2], v[1] = row[x * 3 + 1], v[2] = row[x * 3];
          if (alpha) v[3] = alpha[x];
          break;
      }
      // Deep samples compared at 8 bits keep their high byte: 0xABCD becomes 0xAB.
      if (kind == Samples::Rgb8 && (b.PixelFormat() == px16g || b.PixelFormat() == px48RGB))
        for (int c = 0; c < 3; ++c) v[c] = uint16_t(v[c] >> 8);
      for (int c = 0; c < p.channels; ++c) p.at(x, y, c) = v[c];
    }
  }
  return p;
}

bwtest::PnmImage ImageMagickSamples(const std::string& path, Samples kind, int page) {
  bwtest::TempDir dir;
  bwtest::PnmImage p;
  // The bracketed number selects one image of a multi-page file; quoting keeps the shell from
  // treating it as a pattern.
  const std::string in = bwtest::Quote(path + "[" + std::to_string(page) + "]");
  if (kind == Samples::Rgb8 || kind == Samples::Rgb16) {
    const std::string out = dir.file("im.ppm");
    const std::string depth = kind == Samples::Rgb16 ? "16" : "8";
    jpegtest::MustRun(std::string(bwtest::kConvert) + " " + in + " -depth " + depth + " " + bwtest::Quote("ppm:" + out));
    EXPECT_TRUE(bwtest::ReadPnm(out, p));
    return p;
  }
  const std::string format = kind == Samples::Cmyk8 ? "cmyk" : "rgba";
  const std::string raw = dir.file("im.raw");
  jpegtest::MustRun(std::string(bwtest::kConvert) + " " + in + " -depth 8 " + bwtest::Quote(format + ":" + raw));
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(raw);
  // A raw dump has no header, so the size is asked for separately.
  const bwtest::CommandResult size =
      bwtest::Run("/usr/bin/identify -format '%w %h' " + in);
  std::sscanf(size.out.c_str(), "%d %d", &p.width, &p.height);
  p.channels = 4;
  p.samples.assign(bytes.begin(), bytes.end());
  return p;
}

bwtest::PnmImage LibtiffRgbSamples(const std::string& path) {
  bwtest::TempDir dir;
  const std::string rgba = dir.file("rgba.tif");
  jpegtest::MustRun("tiff2rgba " + bwtest::Quote(path) + " " + bwtest::Quote(rgba));
  // ImageMagick only reads the plain RGBA copy here; libtiff has already undone the original
  // compression.
  return ImageMagickSamples(rgba, Samples::Rgb8);
}

ToolReport TiffInfo(const std::string& path) {
  const bwtest::CommandResult r = bwtest::Run("tiffinfo -D " + bwtest::Quote(path), true);
  return {r.exit_code, r.out};
}

int TiffInfoPages(const std::string& path) {
  // grep counts one heading per directory and prints 0 when there is none.
  const bwtest::CommandResult r = bwtest::Run("tiffinfo " + bwtest::Quote(path) + " | grep -c '^=== TIFF directory'");
  return std::atoi(r.out.c_str());
}

const TTIFFTAG* Directory::Entry(Word tag) const {
  const Integer i = FindTiffTag(env, tag);
  // The pointer goes into env.IFD, so loading another directory into the same object invalidates
  // it.
  return i < 0 ? nullptr : &env.IFD[size_t(i)];
}

void LoadDirectory(const std::vector<uint8_t>& file, Integer page, Directory& out, Word sub) {
  out.stream.Clear();
  // Too short for the 8-byte header. ok keeps its value, which is false in a new Directory.
  if (file.size() < 8) return;
  out.stream.WriteBuffer(file.data(), Int64(file.size()));
  // The byte order has to be set before Get32 reads the first directory offset.
  out.env.Intel = file[0] == 'I';
  out.env.Stream = &out.stream;
  out.env.StreamBase = 0;
  out.ok = ReadTiffIFDChain(page, out.env.Get32(file.data() + 4), out.env, out.pages);
  if (out.ok && sub) {
    // The offset is taken from the page's entries before the second read replaces them. A missing
    // tag or a zero offset makes ok false, and the separate count leaves out.pages describing the
    // main chain.
    const Cardinal offset = Cardinal(GetTiffTagInteger(out.env, sub, 0));
    Integer count = 0;
    out.ok = offset != 0 && ReadTiffIFDChain(0, offset, out.env, count);
  }
}

}  // namespace tifftest
