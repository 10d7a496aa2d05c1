#include "codecs/photo/jpeg/jpeg_transform.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_transform_exif.h"
#include "codecs/photo/jpeg/jpeg_transform_plan.h"
#include "codecs/photo/jpeg/jpeg_travelling_markers.h"

namespace {

// The library holds every DCT coefficient (2 bytes) of the image at once. The densest
// coding spends about two bits on a flat 8 x 8 block, so one byte of file cannot stand for
// more than this many bytes of coefficients.
constexpr Int64 kCoefficientBytesPerFileByte = 512;

constexpr const char* kExifFailure = "JPEG: the EXIF block of the turned picture could not be written";

// Whether the header describes no more coefficients than a file of this length can.
bool CoefficientsFitFile(const jpeg_decompress_struct& info, Int64 file_bytes) {
  const Int64 coefficient_bytes =
      Int64(info.image_width) * info.image_height * (info.num_components == 1 ? 1 : 4) * 2;
  return FitsDecodeBudget(coefficient_bytes, file_bytes, kCoefficientBytesPerFileByte);
}

// The input's chosen markers, after the headers the output wrote itself.
void CopyMarkers(jpeg_compress_struct& output, const Byte* input, size_t size, Integer CopyMarkers) {
  ForEachTravellingMarker(output, input, size, CopyMarkers, [&](Byte marker, const Byte* payload, size_t length) {
    jpeg_write_marker(&output, marker, payload, static_cast<unsigned int>(length));
  });
}

struct TTransformRequest {
  Integer Transform;
  bool ForceGrayscale;
  Integer CopyMarkers;
  TRect CropRect;
  bool UpdateExif;
};

// Reads the source's coefficients and writes them transformed to Out. A warning of the
// library (data cut short or damaged, which it would fill with grey) fails the transform:
// its output would not be the picture. With the EXIF refresh the headers are held back
// until the new EXIF block is in them; its thumbnail comes from the DC coefficients in
// memory, or, for colour spaces those cannot give and for pictures whose eighth is
// smaller than the thumbnail, from decoding the whole output again at a scale that is not.
void Transcode(const Byte* input, size_t size, TStream& Out, TProgressRec& Progress, const TTransformRequest& r) {
  TJpegTranscoding t(Progress);
  jpeg_decompress_struct& source = t.source;
  jpeg_compress_struct& output = t.output;
  JpegGuarded(t.errors, [&] {
    jpeg_mem_src(&source, input, static_cast<unsigned long>(size));
    jpeg_read_header(&source, TRUE);
  });
  if (!CoefficientsFitFile(source, Int64(size))) {
    Progress.Fail(ExceedsFileReason("JPEG", Integer(source.image_width), Integer(source.image_height)));
    return;
  }
  jvirt_barray_ptr* source_arrays = JpegGuarded(t.errors, [&] { return jpeg_read_coefficients(&source); });
  if (t.errors.pub.num_warnings > 0) {
    Progress.Fail("JPEG: " + JpegMessageText(t.errors.LastWarning));
    return;
  }
  const TJpegBlockTurn turn = JpegTurnOf(r.Transform);
  TJpegOutputFrame frame;
  // A photo without an EXIF block gets none: by then it stands as a block-less reader
  // shows it, and a new block would state values the file never held.
  const bool refresh = r.UpdateExif && ExifBlockTravels(output, input, size, r.CopyMarkers);
  TMemoryStream held;  // the headers, or all of the output, until the EXIF block is made
  AttachJpegStreamDest(&output, t.dest, refresh ? static_cast<TStream&>(held) : Out, Progress);
  const bool planned = JpegGuarded(t.errors, [&] {
    jpeg_copy_critical_parameters(&source, &output);
    return PlanJpegOutput(t, turn, r.Transform, r.ForceGrayscale, r.CropRect, frame);
  });
  if (!planned) {
    Progress.Fail("JPEG: the crop rectangle lies outside the picture");
    return;
  }
  jvirt_barray_ptr* output_arrays =
      JpegGuarded(t.errors, [&] { return JpegOutputArrays(t, source_arrays, turn, frame); });
  JpegGuarded(t.errors, [&] {
    jpeg_write_coefficients(&output, output_arrays);
    CopyMarkers(output, input, size, r.CopyMarkers);
  });
  TJpegExifRefresh exif(r.Transform == jtCrop);
  const Integer width = Integer(output.image_width), height = Integer(output.image_height);
  const TIOJPEGScale thumbnail_scale = ExifThumbnailScale(width, height);
  const bool from_coefficients = refresh && thumbnail_scale == ioJPEG_EIGHTH &&
                                 MakeReducedJpegPicture(t, source_arrays, turn, frame, exif.Picture());
  if (from_coefficients) {
    exif.ReadFields(output, input, size, r.CopyMarkers);
    RedirectJpegStreamDest(&output, Out);
    if (!Progress.Aborted() && !exif.WriteTo(held, Out, Progress, width, height)) Progress.Fail(kExifFailure);
  }
  if (Progress.Aborted()) return;
  JpegGuarded(t.errors, [&] {
    jpeg_finish_compress(&output);
    jpeg_finish_decompress(&source);
  });
  if (refresh && !from_coefficients && !Progress.Aborted() &&
      !(exif.DecodeFrom(held, thumbnail_scale) && exif.WriteTo(held, Out, Progress, width, height)))
    Progress.Fail(kExifFailure);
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
  const Int64 available = InStream.Size() - start;
  if (available <= 0) {
    Progress.Fail("JPEG: the file could not be read whole");
    return;
  }
  // A stream in memory is read where it lies; any other once into memory.
  const Byte* input = nullptr;
  std::vector<Byte> copy;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&InStream)) {
    input = memory->Memory() + start;
  } else {
    copy.resize(static_cast<size_t>(available));
    InStream.Seek(start, soBeginning);
    if (InStream.Read(copy.data(), available) != available) {
      Progress.Fail("JPEG: the file could not be read whole");
      return;
    }
    input = copy.data();
  }
  try {
    Transcode(input, static_cast<size_t>(available), OutStream, Progress,
              {Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif});
  } catch (const EPxJpegException&) {
    // The library's error: the abort flag and the reason are set already.
  }
}
