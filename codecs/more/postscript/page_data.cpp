#include "codecs/more/postscript/page_data.h"

#include <cstring>

#include "codecs/common/row_progress.h"
#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "platform/core/stream.h"

std::vector<Byte> BilevelRowBytes(const TPxBitmap& Bitmap, TProgressRec& Progress) {
  const size_t row_bytes = (size_t(Bitmap.Width()) + 7) / 8;
  std::vector<Byte> rows(row_bytes * size_t(Bitmap.Height()));
  TRowProgress progress(Progress, Bitmap.Height());
  for (Integer y = 0; y < Bitmap.Height(); ++y) {
    progress.Done(y);
    std::memcpy(rows.data() + row_bytes * size_t(y), Bitmap.GetScanLine(y), row_bytes);
  }
  return rows;
}

std::vector<Byte> FaxCodedRows(const TPxBitmap& Bitmap, bool Group4, TProgressRec& Progress) {
  TMemoryStream coded;
  Byte pending_byte = 0;
  Integer pending_bits = 0;
  std::vector<Byte> previous;
  const auto code = [&](const Byte* row) {
    // The coders take a set bit as black; the filters are told so (BlackIs1), and decode
    // the set bits of the image back as set bits, white where the image is white.
    if (Group4) EncodeG4FaxRow(row, Bitmap.Width(), coded, pending_byte, pending_bits, previous, nullptr, 1);
    else EncodeG3Fax2DRow(row, Bitmap.Width(), coded, pending_byte, pending_bits, previous, nullptr, 1);
  };
  TRowProgress progress(Progress, Bitmap.Height());
  for (Integer y = 0; y < Bitmap.Height(); ++y) {
    progress.Done(y);
    code(Bitmap.GetScanLine(y));
  }
  code(nullptr);
  return coded.Release();
}

namespace {

// Sets the JPEG colour space for one write and puts back the caller's choice afterwards.
class TScopedJpegSpace {
 public:
  explicit TScopedJpegSpace(TIOParamsVals& p) : p_(p), saved_(p.fJPEG_ColorSpace) {
    if (saved_ != ioJPEG_GRAYLEV && saved_ != ioJPEG_RGB) p_.fJPEG_ColorSpace = ioJPEG_YCbCr;
  }
  ~TScopedJpegSpace() { p_.fJPEG_ColorSpace = saved_; }

 private:
  TIOParamsVals& p_;
  TIOJPEGColorspace saved_;
};

}  // namespace

std::vector<Byte> JpegPageData(TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  TMemoryStream jpeg;
  try {
    TScopedJpegSpace space(IOParams);
    EncodeJpeg(jpeg, Bitmap, IOParams, Progress);
  } catch (const std::exception& e) {
    Progress.Fail(e.what());
  }
  if (Progress.Aborted()) return {};
  return jpeg.Release();
}

void RgbRow(const TPxBitmap& Bitmap, Integer Row, Byte* Out) {
  const Byte* in = Bitmap.GetScanLine(Row);
  for (Integer x = 0; x < Bitmap.Width(); ++x, in += 3, Out += 3) {
    Out[0] = in[2];
    Out[1] = in[1];
    Out[2] = in[0];
  }
}
