// Reads any byte sequence as raw pixel data in a layout the first bytes choose, then
// writes the pixels read in the same layout and reads them again: apart from float text,
// which need not spell a value the same way twice, the second reading must give the same
// pixels as the first.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codecs/more/rawbuf/rawbuf.h"
#include "fuzz/fuzz_progress.h"
#include "platform/core/exception.h"

namespace {

constexpr TPxPixelFormat kFormats[] = {px1g, px8p, px8g, px16g, px32f, px24RGB, pxCMYK, px48RGB, pxCIELab};

void Layout(TIOParamsVals& p, const uint8_t* head) {
  p.SetBMPRAW_Planes(TIOBMPRAWPlanes(head[3] & 1));
  p.SetBMPRAW_ChannelOrder(TIOBMPRAWChannelOrder((head[3] >> 1) & 1));
  p.SetBMPRAW_DataFormat(TIOBMPRAWDataFormat(((head[3] >> 2) & 3) % 3));
  p.SetBMPRAW_RowAlign(Integer(int8_t(head[4])));
  p.SetBMPRAW_HeaderSize(head[5] & 15);
}

bool Read(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  TFuzzProgress progress;
  try {
    DecodeBmpRaw(stream, bitmap, params, progress.rec);
  } catch (const EInvalidGraphic& e) {
    if (std::strcmp(e.what(), "Format unsupported") != 0) std::abort();
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const TPxPixelFormat pf = kFormats[data[0] % std::size(kFormats)];
  const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
  TIOParamsVals params;
  Layout(params, data);
  TPxMemStream stream(data + 6, Int64(size - 6));
  TPxBitmap first(width, height, pf);
  if (!Read(stream, first, params)) return 0;

  TMemoryStream written;
  params.SetBMPRAW_HeaderSize(0);
  TFuzzProgress progress;
  EncodeBmpRaw(written, first, params, progress.rec);
  if (progress.Aborted()) std::abort();
  if (pf == px32f && params.BMPRAW_DataFormat() != dfBinary) return 0;
  written.SetPosition(0);
  TPxBitmap second(width, height, pf);
  Read(written, second, params);
  const size_t bytes = size_t((Int64(width) * first.BitCount() + 7) / 8);
  for (int y = 0; y < height; ++y) {
    const Byte* a = first.GetScanLine(y);
    const Byte* b = second.GetScanLine(y);
    // A 1-bit row's bits after its last pixel are no pixels.
    const size_t whole = pf == px1g ? size_t(width / 8) : bytes;
    if (std::memcmp(a, b, whole) != 0) std::abort();
    if (pf == px1g && width % 8 && ((a[whole] ^ b[whole]) & Byte(0xFF << (8 - width % 8)))) std::abort();
  }
  return 0;
}
