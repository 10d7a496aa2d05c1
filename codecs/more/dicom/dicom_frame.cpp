#include "codecs/more/dicom/dicom_frame.h"

#include <algorithm>
#include <cstring>

#include "codecs/common/decode_budget.h"
#include "codecs/more/dicom/dicom_extended_jpeg.h"
#include "codecs/more/dicom/dicom_jpeg_stream.h"
#include "codecs/more/dicom/dicom_lossless_jpeg.h"
#include "codecs/more/dicom/dicom_native.h"
#include "codecs/more/dicom/dicom_rle.h"
#include "codecs/more/dicom/dicom_window.h"
#include "codecs/more/jpeg2000/jpeg2000.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "platform/core/text.h"

namespace {

constexpr Cardinal kUndefinedLength = 0xFFFFFFFF;

bool Is(const std::string& ts, const char* uid) { return ts == uid; }

bool IsNative(const std::string& ts) {
  // A file without a transfer syntax (no meta header) is implicit little-endian.
  return ts.empty() || Is(ts, dicom_ts::kImplicitLE) || Is(ts, dicom_ts::kExplicitLE) ||
         Is(ts, dicom_ts::kExplicitBE);
}

bool IsBaselineJpeg(const std::string& ts) { return Is(ts, dicom_ts::kJpegBaseline) || Is(ts, dicom_ts::kJpegExtended); }
bool IsLosslessJpeg(const std::string& ts) { return Is(ts, dicom_ts::kJpegLossless) || Is(ts, dicom_ts::kJpegLosslessSV1); }
bool IsJpeg2000(const std::string& ts) { return Is(ts, dicom_ts::kJpeg2000) || Is(ts, dicom_ts::kJpeg2000Lossless); }

// Reads an item tag in the file's byte order; answers whether it is one, with its length.
bool ReadItem(TDICOMContext& c, Cardinal& length) {
  Word g = 0, e = 0;
  const bool ok = c.LittleEndian ? (c.In.U16LE(g) && c.In.U16LE(e) && c.In.U32LE(length))
                                 : (c.In.U16BE(g) && c.In.U16BE(e) && c.In.U32BE(length));
  return ok && g == 0xFFFE && e == 0xE000;
}

// The sample precision of a JPEG's frame header, 0 when none is found in the data.
int JpegPrecision(const std::vector<Byte>& d) {
  size_t pos = 2;
  TJpegSegment seg;
  while (NextJpegSegment(d.data(), d.size(), pos, seg) == TJpegSegmentWalk::Segment) {
    const Byte m = seg.Marker;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return seg.Length > 0 ? seg.Data[0] : 0;
  }
  return 0;
}

// Our own JPEG decoders' samples as the bitmap: one component as grey of 8 or 16 bits, three
// as colour, 16-bit colour stretched from the samples' precision to the whole range.
bool SamplesToBitmap(TDICOMContext& c, const TJpegSamples& img, TPxBitmap& b) {
  const int w = img.Width, h = img.Height;
  const Word* s = img.Samples.data();
  const bool wide = img.Precision > 8;
  const TPxPixelFormat pf = img.Components == 1 ? (wide ? px16g : px8g) : (wide ? px48RGB : px24RGB);
  if (!b.Allocate(w, h, pf)) {
    c.Progress.Fail(NoMemoryReason("DICOM", w, h));
    return false;
  }
  const size_t perRow = size_t(w) * size_t(img.Components);
  const unsigned top = (1u << img.Precision) - 1;
  for (int y = 0; y < h; ++y) {
    Byte* row = b.GetScanLine(y);
    const Word* src = s + size_t(y) * perRow;
    if (pf == px16g) std::memcpy(row, src, perRow * sizeof(Word));
    else if (pf == px8g) std::transform(src, src + perRow, row, [](Word v) { return Byte(v); });
    else if (pf == px24RGB)
      for (int x = 0; x < w; ++x)
        row[3 * x] = Byte(src[3 * x + 2]), row[3 * x + 1] = Byte(src[3 * x + 1]), row[3 * x + 2] = Byte(src[3 * x]);
    else
      std::transform(src, src + perRow, reinterpret_cast<Word*>(row),
                     [top](Word v) { return Word((unsigned(v) * 65535u + top / 2) / top); });
  }
  return true;
}

// Grey frames of our own decoders get the window and the inversion as every JPEG frame does.
void FinishGreyFrame(TDICOMContext& c, TPxBitmap& b) {
  if (b.PixelFormat() != px8g && b.PixelFormat() != px16g) return;
  ApplyDicomWindowAndInversion(c, b);
}

// Our own decoders' frames: the data bounds the samples they may declare, SamplesPerByte
// at the densest coding.
template <class Decode>
void DecodeOwnJpegFrame(TDICOMContext& c, const std::vector<Byte>& data, TPxBitmap& b, Int64 samplesPerByte,
                        Decode decode) {
  TJpegSamples img;
  std::string why;
  const Int64 maxSamples = std::max<Int64>(kAlwaysAllowedImageBytes / 2, Int64(data.size()) * samplesPerByte);
  if (!decode(maxSamples, img, why)) return c.Progress.Fail("DICOM: " + why);
  if (SamplesToBitmap(c, img, b)) FinishGreyFrame(c, b);
}

// 12-bit frames: the system's JPEG library decodes 8-bit data only, so our own decoder runs.
// The DCT codes a block of 64 samples in two bits at best.
void DecodeExtendedJpegFrame(TDICOMContext& c, const std::vector<Byte>& data, TPxBitmap& b) {
  const bool ycc = c.PhotometricInterpretation.rfind("YBR", 0) == 0;
  DecodeOwnJpegFrame(c, data, b, 256, [&](Int64 maxSamples, TJpegSamples& img, std::string& why) {
    return DecodeExtendedJpeg(data.data(), data.size(), maxSamples, ycc, img, why);
  });
}

void DecodeJpegFrame(TDICOMContext& c, const std::vector<Byte>& data, TPxBitmap& b) {
  if (JpegPrecision(data) > 8) return DecodeExtendedJpegFrame(c, data, b);
  TPxMemStream s(data.data(), Int64(data.size()));
  TIOParamsVals temp;
  TJpegDecodeOptions o;
  o.ReadMetadata = false;
  o.NativePixelFormat = true;
  DecodeJpeg(s, b, temp, c.Progress, o);
  if (c.Progress.Aborted()) return;
  if (c.SamplesPerPixel == 1) ApplyDicomWindowAndInversion(c, b);
}

void DecodeJpeg2000Frame(TDICOMContext& c, const std::vector<Byte>& data, TPxBitmap& b) {
  TPxMemStream s(data.data(), Int64(data.size()));
  TIOParamsVals temp;
  temp.IsNativePixelFormat = true;  // wide grey keeps every bit for the window
  std::unique_ptr<TPxMask> alpha;
  DecodeJpeg2000(s, b, temp, c.Progress, false, alpha);
  if (c.Progress.Aborted()) return;
  if (c.SamplesPerPixel == 1) ApplyDicomWindowAndInversion(c, b);
}

// Prediction codes a sample in one bit at best.
void DecodeLosslessFrame(TDICOMContext& c, const std::vector<Byte>& data, TPxBitmap& b) {
  DecodeOwnJpegFrame(c, data, b, 8, [&](Int64 maxSamples, TJpegSamples& img, std::string& why) {
    return DecodeLosslessJpeg(data.data(), data.size(), maxSamples, img, why);
  });
}

}  // namespace

void DecodeDicomPixelData(TDICOMContext& Ctx, TPxBitmap& Bitmap) {
  TDICOMContext& c = Ctx;
  TIOParamsVals& p = c.IOParams;
  p.SetDICOM_WindowCenterOffset(0);
  const Integer frame = std::clamp<Integer>(p.ImageIndex(), 0, c.FrameCount - 1);
  p.SetImageIndex(frame);
  const std::string& ts = c.TransferSyntax;
  if (c.Width <= 0 || c.Height <= 0)
    return c.Progress.Fail(Format("DICOM: the image's dimensions (%d x %d) are impossible", int(c.Width), int(c.Height)));
  // Beyond these no layout decodes, and the frame size stays far from overflowing.
  if ((c.SamplesPerPixel != 1 && c.SamplesPerPixel != 3) || c.BitsAllocated < 1 || c.BitsAllocated > 16)
    return c.Progress.Fail(Format("DICOM: %d samples of %d bits are not a layout this reader decodes",
                                  int(c.SamplesPerPixel), int(c.BitsAllocated)));
  const bool known = IsNative(ts) || Is(ts, dicom_ts::kRle) || IsBaselineJpeg(ts) || IsLosslessJpeg(ts) || IsJpeg2000(ts);
  if (!known) return c.Progress.Fail("DICOM: the pixel data's transfer syntax " + ts + " cannot be decoded");

  const Int64 valueStart = c.In.Position();
  Byte peek[4] = {};
  const bool encapsulated = c.PixelDataLength == kUndefinedLength || (c.In.Has(4) && c.In.Bytes(peek, 4) &&
      ((c.LittleEndian && std::memcmp(peek, "\xFE\xFF\x00\xE0", 4) == 0) ||
       (!c.LittleEndian && std::memcmp(peek, "\xFF\xFE\xE0\x00", 4) == 0)));
  c.In.Seek(valueStart);
  if (!encapsulated) {
    if (!IsNative(ts)) return c.Progress.Fail("DICOM: compressed pixel data is not held in items");
    const Int64 frameBytes = DicomNativeFrameBytes(c);
    if (frameBytes > 0 && frame > c.In.Remaining() / frameBytes)
      return c.Progress.Fail("DICOM: the file ends before the frame");
    c.In.Seek(valueStart + Int64(frame) * frameBytes);
    return DecodeDicomNativeFrame(c, Bitmap);
  }

  // Encapsulated: the basic offset table, then the frames' fragments. A frame may span
  // several fragments: with offsets, all those up to the next frame's; a single frame, all
  // there are; without offsets, each frame is one fragment.
  Cardinal tableLength = 0;
  if (!ReadItem(c, tableLength) || !c.In.Has(tableLength))
    return c.Progress.Fail("DICOM: the compressed pixel data does not start with its offset table");
  const Int64 tableStart = c.In.Position();
  const Int64 firstItem = tableStart + tableLength;
  // Only the offsets of frames the file has are read; a longer table is passed over.
  const Int64 entries = std::min<Int64>(tableLength / 4, c.FrameCount);
  const auto offsetOf = [&c, tableStart, firstItem](Int64 index) -> Int64 {
    Cardinal offset = 0;
    if (!c.In.Seek(tableStart + 4 * index) || !(c.LittleEndian ? c.In.U32LE(offset) : c.In.U32BE(offset))) return -1;
    return firstItem + offset;
  };
  Int64 start = firstItem, stop = -1;  // stop: the position the frame's fragments end at, -1 at the sequence's end
  bool oneFragment = false;
  if (frame < entries) {
    start = offsetOf(frame);
    if (frame + 1 < entries) stop = offsetOf(frame + 1);
  } else if (c.FrameCount > 1) {
    oneFragment = true;
    if (!c.In.Seek(firstItem)) return c.Progress.Fail("DICOM: the file ends inside the compressed pixel data");
    for (Integer i = 0; i < frame; ++i) {
      Cardinal length = 0;
      if (!ReadItem(c, length) || !c.In.Skip(length))
        return c.Progress.Fail(Format("DICOM: the compressed pixel data holds no frame %d", int(frame + 1)));
    }
    start = c.In.Position();
  }
  if (start < 0 || !c.In.Seek(start)) return c.Progress.Fail("DICOM: a frame's offset lies outside the file");
  std::vector<Byte> data, fragment;
  while (stop < 0 || c.In.Position() < stop) {
    Cardinal length = 0;
    if (!ReadItem(c, length)) {
      if (data.empty()) return c.Progress.Fail("DICOM: a compressed frame does not start with an item tag");
      break;  // the sequence's delimiter
    }
    if (length == kUndefinedLength || !c.In.Has(length))
      return c.Progress.Fail("DICOM: the file ends inside a compressed frame");
    if (!c.In.Block(fragment, length)) return c.Progress.Fail("DICOM: the compressed frame cannot be read");
    data.insert(data.end(), fragment.begin(), fragment.end());
    if (oneFragment) break;
  }

  if (Is(ts, dicom_ts::kRle)) return DecodeDicomRleFrame(c, data, Bitmap);
  if (IsBaselineJpeg(ts)) return DecodeJpegFrame(c, data, Bitmap);
  if (IsLosslessJpeg(ts)) return DecodeLosslessFrame(c, data, Bitmap);
  if (IsJpeg2000(ts)) return DecodeJpeg2000Frame(c, data, Bitmap);
  c.Progress.Fail("DICOM: uncompressed pixel data is held in items");
}

void DecodeDicomThumbnail(TDICOMContext& Ctx, Int64 Pos, TPxBitmap& Bitmap) {
  TDICOMContext& c = Ctx;
  std::vector<Byte> data;
  if (!c.In.Seek(Pos) || !c.In.Block(data, c.In.Remaining())) return c.Progress.Fail("DICOM: the JPEG image cannot be read");
  DecodeJpegFrame(c, data, Bitmap);
}
