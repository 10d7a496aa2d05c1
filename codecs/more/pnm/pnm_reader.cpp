/*
 * Decodes the forms P1 to P6 into a 1-bit or 24-bit bitmap, or a 16-bit gray or 48-bit one when
 * native formats are wanted. DecodePxm reads the header as tokens, checks it, fills the parameters
 * and, unless previewing, allocates the bitmap and runs the TPnmRaster method for the form. The
 * token reader runs ahead of the stream: P2 and P3 go on using it, while the other forms first
 * seek back by ReadAhead and read the stream directly. A raster that ends early is no failure; the
 * image is kept with what was there.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/pnm/pnm.h"
#include "codecs/more/pnm/pnm_rescale.h"
#include "codecs/more/pnm/pxm_token_reader.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/global_settings.h"

namespace {

// No raster form packs more than four bytes of container into one byte of file (an 8-bit
// gray sample becomes a 24-bit pixel).
constexpr Int64 kExpansion = 4;

// The -1 sizes survive a header that ends early and make DecodePxm refuse it. P1 and P4 carry no
// maximum, so for them maxval stays 1.
struct TPnmHeader {
  char magic = 0;  // '1' to '6'; 0 when the first word is no magic
  Integer width = -1;
  Integer height = -1;
  Integer maxval = 1;
};

// Text made of blanks only comes back empty.
std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Counts words, not lines, so the header may be laid out freely; comments between words are
// collected without being counted.
TPnmHeader ReadHeader(TPxmTokenReader& tokens, TStringList& comments) {
  TPnmHeader h;
  std::string text;
  bool overlong = false;
  for (int words = 0;;) {
    const auto kind = tokens.Next(text, overlong);
    if (kind == TPxmTokenReader::tkEnd) break;
    if (kind == TPxmTokenReader::tkComment) {
      comments.Add(std::string(Trimmed(text)));
      continue;
    }
    // An overlong word becomes -1, which the range checks in DecodePxm refuse.
    const Integer number = overlong ? -1 : PxmNumber(text);
    switch (words++) {
      // The second character is stored unchecked; DecodePxm rejects what is not '1' to '6'.
      case 0: h.magic = (text.size() == 2 && text[0] == 'P') ? text[1] : 0; break;
      case 1: h.width = number; break;
      case 2: h.height = number; break;
      case 3: h.maxval = number; break;
    }
    const bool bitmap = h.magic == '1' || h.magic == '4';
    // Stops right at the last header word, the third for P1 and P4, the fourth otherwise. One more
    // token would swallow raster data.
    if (words == (bitmap ? 3 : 4)) break;
  }
  return h;
}

// The next sample of a plain raster; ended is set once the data has run out.
Integer NextSample(TPxmTokenReader& tokens, bool& ended) {
  std::string text;
  bool overlong = false;
  TPxmTokenReader::TTokenKind kind;
  do kind = tokens.Next(text, overlong);
  while (kind == TPxmTokenReader::tkComment);
  if (kind == TPxmTokenReader::tkEnd) ended = true;
  // A token that is no number counts as 0. The cap keeps the callers' cast to Word from wrapping:
  // 70000 gives 65535, not 4464.
  const Integer v = (ended || overlong) ? -1 : PxmNumber(text);
  return v < 0 ? 0 : std::min<Integer>(v, 65535);
}

// Works on a bitmap already allocated with the header's size and the pixel format the chosen
// method writes. It keeps references only, so stream, bitmap and header must outlive it.
class TPnmRaster {
 public:
  TPnmRaster(TStream& stream, TPxBitmap& bitmap, TProgressRec& progress, const TPnmHeader& h)
      : stream_(stream), bitmap_(bitmap), progress_(progress, h.height), h_(h) {}

  // Digits of P1 need no separators ("0110" is four pixels), so this reads bytes instead of tokens
  // and skips everything but 0 and 1.
  void AsciiBits() {
    TPxBufferedReadStream in(stream_);
    const int w = h_.width;
    int x = 0, y = 0;
    Byte* line = bitmap_.GetScanLine(0);
    Byte c = 0;
    while (y < h_.height && in.ReadByte(c)) {
      if (c != '0' && c != '1') continue;
      // The leftmost pixel is the highest bit: x = 10 gives 0x20 in byte 1.
      const Byte bit = Byte(0x80 >> (x & 7));
      // In the file 1 is black, in the bitmap a set bit is white, so '0' sets the bit. The other
      // case must clear it, as the memory's earlier content is not known here.
      if (c == '0') line[x >> 3] |= bit;
      else line[x >> 3] &= Byte(~bit);
      if (++x < w) continue;
      x = 0;
      // Leaves before a scan line past the last one is asked for.
      if (++y == h_.height) break;
      progress_.Done(y);
      if (progress_.Aborted()) return;
      line = bitmap_.GetScanLine(y);
    }
  }

  // Decoding stops where the text ends: the pixels after it stay as allocated.
  void AsciiSamples(TPxmTokenReader& tokens, int channels) {
    const TPnmRescale scale(h_.maxval, 255);
    bool ended = false;
    for (int y = 0; y < h_.height && !ended; ++y) {
      TRGB* out = reinterpret_cast<TRGB*>(bitmap_.GetScanLine(y));
      for (int x = 0; x < h_.width && !ended; ++x) {
        if (channels == 1) {
          const Byte g = Byte(scale(Word(NextSample(tokens, ended))));
          // A gray pixel without a sample is not stored, whereas a colour pixel below is, with 0
          // for each missing sample.
          if (!ended) out[x] = TRGB{g, g, g};
        } else {
          // Three statements keep the file's order of red, green, blue; the 24-bit pixel then
          // takes them as blue, green, red.
          const Byte r = Byte(scale(Word(NextSample(tokens, ended))));
          const Byte g = Byte(scale(Word(NextSample(tokens, ended))));
          const Byte b = Byte(scale(Word(NextSample(tokens, ended))));
          out[x] = TRGB{b, g, r};
        }
      }
      if (!RowDone(y)) return;
    }
  }

  void BinaryBits() {
    // Each row starts on a new byte: 10 pixels take 2.
    const size_t n = (size_t(h_.width) + 7) / 8;
    for (int y = 0; y < h_.height; ++y) {
      stream_.Read(bitmap_.GetScanLine(y), Int64(n));
      if (!RowDone(y)) break;
    }
    // P4 has 1 for black, the opposite of the bitmap, so all rows are flipped once after reading,
    // also when an abort ended the loop.
    PxInvert1Bit(bitmap_);
  }

  // One or three samples of one or two bytes each. Native 16-bit rows keep words.
  void BinarySamples(int channels, bool wide, bool native) {
    const size_t count = size_t(h_.width) * size_t(channels);
    std::vector<Byte> row(count * (wide ? 2 : 1));
    // Scales to the full range, rounded: with a maximum of 100, sample 50 gives (12750 + 50) / 100
    // = 128.
    const TPnmRescale to_byte(h_.maxval, 255);
    const TPnmRescale to_word(h_.maxval, 65535);
    for (int y = 0; y < h_.height; ++y) {
      // Short data: the part of the row that is there, then the rest stays as allocated.
      const Int64 got = std::max<Int64>(stream_.Read(row.data(), Int64(row.size())), 0);
      // A failed read, made 0 by the max above, ends the image like the end of the data does.
      if (got == 0) break;
      // The buffer still holds the row before, so the tail of a short row is cleared and decodes
      // as 0.
      std::fill(row.begin() + got, row.end(), Byte(0));
      Byte* line = bitmap_.GetScanLine(y);
      if (native) {
        Word* out = reinterpret_cast<Word*>(line);
        // File samples have the high byte first: 01 02 is 258. Words keep the file's red, green,
        // blue order, unlike the 24-bit pixels below.
        for (size_t i = 0; i < count; ++i) out[i] = to_word(Word((row[2 * i] << 8) | row[2 * i + 1]));
      } else {
        TRGB* out = reinterpret_cast<TRGB*>(line);
        const auto sample = [&](size_t i) {
          return Byte(wide ? to_byte(Word((row[2 * i] << 8) | row[2 * i + 1])) : to_byte(row[i]));
        };
        for (int x = 0; x < h_.width; ++x) {
          const size_t i = size_t(x) * size_t(channels);
          if (channels == 1) {
            const Byte g = sample(i);
            out[x] = TRGB{g, g, g};
          } else {
            out[x] = TRGB{sample(i + 2), sample(i + 1), sample(i)};
          }
        }
      }
      if (!RowDone(y)) return;
    }
  }

 private:
  bool RowDone(int y) {
    progress_.Done(y + 1);
    return !progress_.Aborted();
  }

  TStream& stream_;
  TPxBitmap& bitmap_;
  TRowProgress progress_;
  const TPnmHeader& h_;
};

}  // namespace

void DecodePxm(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean Preview) {
  IOParams.fPXM_Comments.Clear();
  TPxmTokenReader tokens(Stream);
  const TPnmHeader h = ReadHeader(tokens, IOParams.fPXM_Comments);
  const bool bitmap_form = h.magic == '1' || h.magic == '4';
  // A maximum of 0 or below would divide by zero: such a file is as damaged as one
  // without a size.
  if (h.width <= 0 || h.height <= 0 || h.magic < '1' || h.magic > '6' ||
      (!bitmap_form && (h.maxval <= 0 || h.maxval > 65535))) {
    if (h.magic < '1' || h.magic > '6') Progress.Fail("PNM: the file does not start with P1 to P6");
    else if (h.width <= 0 || h.height <= 0) Progress.Fail("PNM: the header gives no width or no height");
    else Progress.Fail(Format("PNM: the maximum sample value %d is outside 1 to 65535", int(h.maxval)));
    return;
  }
  const TPxGlobalSettings& settings = PxGlobalSettings();
  IOParams.FreeColorMap();
  IOParams.fWidth = h.width;
  IOParams.fHeight = h.height;
  IOParams.fOriginalWidth = h.width;
  IOParams.fOriginalHeight = h.height;
  IOParams.SetDpiX(settings.DefaultDPIX);
  IOParams.SetDpiY(settings.DefaultDPIY);
  // Samples take two bytes in the binary forms as soon as the maximum exceeds 255.
  const bool wide = h.maxval > 255;
  const int channels = (h.magic == '3' || h.magic == '6') ? 3 : 1;
  // The plain forms always read to bytes, whatever their maximum.
  const bool binary_samples = h.magic == '5' || h.magic == '6';
  // Tells the depth of the file, not of the bitmap: a wide P6 reports 16 even when it is decoded
  // to 24-bit pixels.
  IOParams.fBitsPerSample = bitmap_form ? 1 : (wide && binary_samples) ? 16 : 8;
  IOParams.fSamplesPerPixel = channels;
  if (Preview) return;

  const bool native = wide && IOParams.IsNativePixelFormat && binary_samples;
  const TPxPixelFormat pf = bitmap_form ? px1g : native ? (channels == 1 ? px16g : px48RGB) : px24RGB;
  TStreamReader reader(Stream);
  // The size is weighed against the data before allocating, so a short file with a huge size in
  // its header is refused early. Bytes the token reader has already taken are added back, since
  // they belong to the raster. A negative row length is refused as well.
  const Int64 image_bytes = PixelFormatRowLen(pf, h.width) * Int64(h.height);
  if (PixelFormatRowLen(pf, h.width) < 0 ||
      !FitsDecodeBudget(image_bytes, reader.Remaining() + tokens.ReadAhead(), kExpansion)) {
    Progress.Fail(ExceedsFileReason("PNM", h.width, h.height));
    return;
  }
  if (!Bitmap.Allocate(h.width, h.height, pf)) {
    Progress.Fail(NoMemoryReason("PNM", h.width, h.height));
    return;
  }
  TPnmRaster raster(Stream, Bitmap, Progress, h);
  // These forms must go on with the same token reader, which holds the bytes read ahead.
  if (h.magic == '2' || h.magic == '3') {
    raster.AsciiSamples(tokens, channels);
    return;
  }
  // The binary raster and the bits of P1 start right after the header's last separator.
  Stream.Seek(-tokens.ReadAhead(), soCurrent);
  switch (h.magic) {
    case '1': raster.AsciiBits(); break;
    case '4': raster.BinaryBits(); break;
    // Only P5 and P6 get here: the header check and the branch above have dealt with the rest.
    default: raster.BinarySamples(channels, wide, native); break;
  }
}
