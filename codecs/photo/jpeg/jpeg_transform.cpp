#include "codecs/photo/jpeg/jpeg_transform.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_inject.h"
#include "imageio/params/params.h"
#include "imageio/params/params_owner.h"
#include "platform/pximage/bitmap.h"

namespace {

constexpr Byte kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp0 = 0xE0, kApp14 = 0xEE, kApp15 = 0xEF, kCom = 0xFE;
constexpr Integer kExifThumbnailWidth = 160;
// The library holds every DCT coefficient (2 bytes) of the image at once. The densest
// coding spends about two bits on a flat 8 x 8 block, so one byte of file cannot stand for
// more than this many bytes of coefficients.
constexpr Int64 kCoefficientBytesPerFileByte = 512;

struct TSegment {
  Byte Marker;
  size_t Begin;  // of the marker's 0xFF, after any fill bytes
  size_t End;    // past the payload
  const Byte* Payload(const std::vector<Byte>& data) const { return data.data() + Begin + 4; }
  size_t PayloadLength() const { return End - Begin - 4; }
};

bool PayloadStartsWith(const Byte* payload, size_t length, const char* text) {
  const size_t n = std::strlen(text) + 1;  // with its zero, as the writers store it
  return length >= 5 && std::memcmp(payload, text, std::min(n, length)) == 0;
}
bool IsJfif(const Byte* payload, size_t length) { return PayloadStartsWith(payload, length, "JFIF"); }
bool IsAdobe(const Byte* payload, size_t length) { return length >= 5 && std::memcmp(payload, "Adobe", 5) == 0; }

// The segments of the headers, up to the first scan, in order. Fill bytes before a marker
// are passed over; a damaged header ends the list where it stops making sense.
std::vector<TSegment> HeaderSegments(const Byte* data, size_t size, size_t from) {
  std::vector<TSegment> segments;
  size_t pos = from;
  while (pos + 1 < size) {
    if (data[pos] != 0xFF) return segments;
    size_t begin = pos;
    while (pos + 1 < size && data[pos + 1] == 0xFF) begin = ++pos;
    const Byte marker = data[pos + 1];
    pos += 2;
    if (marker == kSoi || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (marker == kSos || marker == kEoi || pos + 2 > size) return segments;
    const size_t length = (size_t(data[pos]) << 8) | data[pos + 1];
    if (length < 2 || pos + length > size) return segments;
    pos += length;
    segments.push_back({marker, begin, pos});
  }
  return segments;
}

bool MarkerTravels(Byte marker, Integer CopyMarkers) {
  if (marker == kCom) return CopyMarkers >= jmCopyComments;
  return marker >= kApp0 && marker <= kApp15 && CopyMarkers >= jmCopyAll;
}

// Frees what the library allocated for its output.
struct TTurboBuffer {
  unsigned char* Data = nullptr;
  unsigned long Size = 0;
  ~TTurboBuffer() { tjFree(Data); }
};

std::string LibraryReason(tjhandle handle) { return std::string("JPEG: ") + tjGetErrorStr2(handle); }

struct TTurboHandle {
  tjhandle Handle = tjInitTransform();
  ~TTurboHandle() {
    if (Handle) tjDestroy(Handle);
  }
};

// The request for the library: trimming always on, so that no partial iMCU is ever moved
// (which would need re-encoding); its own marker copying off, since ours decides.
// Answers the reason it cannot be built, or an empty text.
std::string BuildRequest(tjhandle handle, const std::vector<Byte>& input, Integer Transform, bool ForceGrayscale,
                         const TRect& CropRect, tjtransform& request) {
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, input.data(), static_cast<unsigned long>(input.size()), &width, &height,
                          &subsampling, &colorspace) != 0)
    return LibraryReason(handle);
  // A header claims a size before any data backs it: the coefficients must be what a file
  // of this length can describe.
  const Int64 coefficient_bytes = Int64(width) * height * (colorspace == TJCS_GRAY ? 1 : 4) * 2;
  if (!FitsDecodeBudget(coefficient_bytes, Int64(input.size()), kCoefficientBytesPerFileByte))
    return ExceedsFileReason("JPEG", width, height);
  request = {};
  request.options = TJXOPT_TRIM | TJXOPT_COPYNONE | (ForceGrayscale ? TJXOPT_GRAY : 0);
  switch (Transform) {
    case jtCrop: {
      TJpegCropRegion region;
      if (subsampling < 0 || subsampling >= TJ_NUMSAMP)
        return "JPEG: the sampling of this file cannot be cropped without loss";
      if (!WidenJpegCrop(width, height, tjMCUWidth[subsampling], tjMCUHeight[subsampling], CropRect, region))
        return "JPEG: the crop rectangle lies outside the picture";
      request.options |= TJXOPT_CROP;
      request.r = {region.Left, region.Top, region.Width, region.Height};
      request.op = TJXOP_NONE;
      break;
    }
    case jtFlipHorizontal: request.op = TJXOP_HFLIP; break;
    case jtFlipVertical: request.op = TJXOP_VFLIP; break;
    case jtTranspose: request.op = TJXOP_TRANSPOSE; break;
    case jtTransverse: request.op = TJXOP_TRANSVERSE; break;
    case jtRotate90: request.op = TJXOP_ROT90; break;
    case jtRotate180: request.op = TJXOP_ROT180; break;
    case jtRotate270: request.op = TJXOP_ROT270; break;
    default: request.op = TJXOP_NONE; break;
  }
  return std::string();
}

// Writes the library's output with the input's chosen markers after the headers the output
// wrote itself (start of image, its own JFIF or Adobe marker), as the source's copies of
// those would be duplicates.
bool WriteWithMarkers(TStream& Out, TProgressRec& Progress, const TTurboBuffer& output,
                      const std::vector<Byte>& input, Integer CopyMarkers) {
  const std::vector<TSegment> own = HeaderSegments(output.Data, output.Size, 2);
  size_t headers_end = 2;
  bool own_jfif = false, own_adobe = false;
  for (const TSegment& s : own) {
    const Byte* payload = output.Data + s.Begin + 4;
    if (s.Marker == kApp0 && IsJfif(payload, s.PayloadLength())) own_jfif = true;
    else if (s.Marker == kApp14 && IsAdobe(payload, s.PayloadLength())) own_adobe = true;
    else break;
    headers_end = s.End;
  }
  if (!SafeStreamWrite(Out, Progress, output.Data, Int64(headers_end))) return false;
  if (CopyMarkers > jmCopyNone) {
    for (const TSegment& s : HeaderSegments(input.data(), input.size(), 2)) {
      if (!MarkerTravels(s.Marker, CopyMarkers)) continue;
      const Byte* payload = s.Payload(input);
      if (s.Marker == kApp0 && own_jfif && IsJfif(payload, s.PayloadLength())) continue;
      if (s.Marker == kApp14 && own_adobe && IsAdobe(payload, s.PayloadLength())) continue;
      if (!SafeStreamWrite(Out, Progress, input.data() + s.Begin, Int64(s.End - s.Begin))) return false;
    }
  }
  return SafeStreamWrite(Out, Progress, output.Data + headers_end, Int64(output.Size - headers_end));
}

// Gives the parameters' thumbnail rebuild the reduced picture to work from.
class TReducedPicture final : public TIOParamsOwner {
 public:
  TPxBitmap Bitmap;
  TPxBitmap* ParamsOwnerBitmap() override { return &Bitmap; }
  void ParamsOwnerDpiXChanged(Integer) override {}
  void ParamsOwnerDpiYChanged(Integer) override {}
  bool Aborting() const override { return false; }
  void SetAborting(bool) override {}
};

// Reads the transformed datastream at an eighth of its size and writes it again with an
// EXIF block that matches it: upright (the pixels now are), and a thumbnail of the new
// picture.
bool RefreshExif(TMemoryStream& transformed, TStream& Out, TProgressRec& Progress, bool KeepOrientation) {
  TReducedPicture picture;
  TIOParamsVals params(&picture);
  params.SetJPEG_Scale(ioJPEG_EIGHTH);
  TAbortFlag aborted{false};
  TProgressRec reading;
  reading.Aborting = &aborted;
  transformed.Seek(0, soBeginning);
  DecodeJpeg(transformed, picture.Bitmap, params, reading);
  if (aborted) return false;
  if (!KeepOrientation) params.SetEXIF_Orientation(1);
  params.UpdateEXIFThumbnail(kExifThumbnailWidth, -1, rfTriangle);
  transformed.Seek(0, soBeginning);
  TProgressRec writing;
  writing.Aborting = Progress.Aborting;
  return InjectJpegExif(transformed, Out, params, writing);
}

}  // namespace

bool WidenJpegCrop(Integer ImageWidth, Integer ImageHeight, Integer McuWidth, Integer McuHeight, const TRect& CropRect,
                   TJpegCropRegion& Region) {
  // One axis: start, extent -> the whole iMCUs covering it.
  const auto widen = [](Integer size, Integer mcu, Integer first, Integer last, Integer& start, Integer& extent) {
    first = std::max(first, 0);
    if (mcu <= 0 || first >= size || last < first) return false;
    last = std::min(last, size - 1);
    const Integer first_mcu = first / mcu;
    const Integer end_mcu = last / mcu + 1;
    const Integer complete = size / mcu;
    start = first_mcu * mcu;
    extent = first_mcu < complete ? (std::min(end_mcu, complete) - first_mcu) * mcu : size - start;
    return true;
  };
  return widen(ImageWidth, McuWidth, CropRect.Left, CropRect.Right, Region.Left, Region.Width) &&
         widen(ImageHeight, McuHeight, CropRect.Top, CropRect.Bottom, Region.Top, Region.Height);
}

void TransformJpeg(TStream& InStream, TStream& OutStream, TProgressRec& Progress, Integer Transform,
                   bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif) {
  const Int64 start = IsJpegStream(InStream, true);
  if (start < 0) {
    Progress.Fail("JPEG: the file does not start with a JPEG image");
    return;
  }
  InStream.Seek(start, soBeginning);
  const Int64 available = InStream.Size() - start;
  std::vector<Byte> input(static_cast<size_t>(std::max<Int64>(available, 0)));
  if (available <= 0 || InStream.Read(input.data(), available) != available) {
    Progress.Fail("JPEG: the file could not be read whole");
    return;
  }

  TTurboHandle turbo;
  if (!turbo.Handle) {
    Progress.Fail("JPEG: the library could not be set up (out of memory)");
    return;
  }
  tjtransform request;
  const std::string refused = BuildRequest(turbo.Handle, input, Transform, ForceGrayscale, CropRect, request);
  if (!refused.empty()) {
    Progress.Fail(refused);
    return;
  }
  TTurboBuffer output;
  if (tjTransform(turbo.Handle, input.data(), static_cast<unsigned long>(input.size()), 1, &output.Data,
                  &output.Size, &request, 0) != 0) {
    Progress.Fail(LibraryReason(turbo.Handle));
    return;
  }
  if (Progress.Aborted()) return;

  if (!UpdateExif) {
    WriteWithMarkers(OutStream, Progress, output, input, CopyMarkers);
    return;
  }
  TMemoryStream transformed;
  if (WriteWithMarkers(transformed, Progress, output, input, CopyMarkers) &&
      !RefreshExif(transformed, OutStream, Progress, Transform == jtCrop))
    Progress.Fail("JPEG: the EXIF block of the turned picture could not be written");
}
