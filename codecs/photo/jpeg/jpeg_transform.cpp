#include "codecs/photo/jpeg/jpeg_transform.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_block_arrays.h"
#include "codecs/photo/jpeg/jpeg_block_turn.h"
#include "codecs/photo/jpeg/jpeg_dest.h"
#include "codecs/photo/jpeg/jpeg_error.h"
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

// One decompression and one compression object sharing an error manager, and the block
// arrays both reach; destroyed however the transform ends.
class TJpegTranscoding {
 public:
  explicit TJpegTranscoding(const TProgressRec& progress) {
    source.err = SetupJpegErrorManager(errors, progress);
    output.err = source.err;
    JpegGuarded(errors, [&] { jpeg_create_decompress(&source); });
    source_created = true;
    arrays.Serve(reinterpret_cast<j_common_ptr>(&source));
    JpegGuarded(errors, [&] { jpeg_create_compress(&output); });
    output_created = true;
    arrays.Serve(reinterpret_cast<j_common_ptr>(&output));
  }
  ~TJpegTranscoding() {
    if (output_created) jpeg_destroy_compress(&output);
    if (source_created) jpeg_destroy_decompress(&source);
  }
  TJpegTranscoding(const TJpegTranscoding&) = delete;
  TJpegTranscoding& operator=(const TJpegTranscoding&) = delete;

  TJpegBlockArrays arrays;  // first: the objects reach it until they are destroyed
  TJpegErrorManager errors;
  jpeg_decompress_struct source{};
  jpeg_compress_struct output{};
  TJpegStreamDest dest;
  bool source_created = false, output_created = false;
};

// How each transform code moves the picture's axes.
TJpegBlockTurn TurnOf(Integer Transform) {
  TJpegBlockTurn turn;
  switch (Transform) {
    case jtFlipHorizontal: turn.MirrorX = true; break;
    case jtFlipVertical: turn.MirrorY = true; break;
    case jtTranspose: turn.Transposes = true; break;
    case jtTransverse: turn.Transposes = turn.MirrorX = turn.MirrorY = true; break;
    case jtRotate90: turn.Transposes = turn.MirrorX = true; break;
    case jtRotate180: turn.MirrorX = turn.MirrorY = true; break;
    case jtRotate270: turn.Transposes = turn.MirrorY = true; break;
    default: break;
  }
  return turn;
}

// Whether the header describes no more coefficients than a file of this length can.
bool CoefficientsFitFile(const jpeg_decompress_struct& info, Int64 file_bytes) {
  const Int64 coefficient_bytes =
      Int64(info.image_width) * info.image_height * (info.num_components == 1 ? 1 : 4) * 2;
  return FitsDecodeBudget(coefficient_bytes, file_bytes, kCoefficientBytesPerFileByte);
}

// The output's components keep the luminance only: a YCbCr or gray source whose first
// component is sampled at the full rate, with its own quantisation table.
void MakeGrayscale(jpeg_decompress_struct& source, jpeg_compress_struct& output) {
  const bool luma_source = (output.jpeg_color_space == JCS_YCbCr && output.num_components == 3) ||
                           (output.jpeg_color_space == JCS_GRAYSCALE && output.num_components == 1);
  if (!luma_source || source.comp_info[0].h_samp_factor != source.max_h_samp_factor ||
      source.comp_info[0].v_samp_factor != source.max_v_samp_factor)
    ERREXIT(&output, JERR_CONVERSION_NOTIMPL);
  const int table = output.comp_info[0].quant_tbl_no;
  jpeg_set_colorspace(&output, JCS_GRAYSCALE);
  output.comp_info[0].quant_tbl_no = table;
}

// A transposing turn exchanges the sampling factors and transposes the quantisation
// tables along with the blocks.
void TransposeParameters(jpeg_compress_struct& output) {
  for (int ci = 0; ci < output.num_components; ++ci)
    std::swap(output.comp_info[ci].h_samp_factor, output.comp_info[ci].v_samp_factor);
  for (JQUANT_TBL* table : output.quant_tbl_ptrs) {
    if (!table) continue;
    for (int i = 0; i < DCTSIZE; ++i)
      for (int j = 0; j < i; ++j) std::swap(table->quantval[i * DCTSIZE + j], table->quantval[j * DCTSIZE + i]);
  }
}

// The output's picture in pixels and where it starts in the source, in output iMCUs.
struct TOutputFrame {
  JDIMENSION Width, Height;
  JDIMENSION McuWidth, McuHeight;
  JDIMENSION CropColumns = 0, CropRows = 0;
};

// Sets the output's size and parameters for the transform. Partial iMCUs at an edge that
// a mirror would move are trimmed off, unless the picture is narrower than one iMCU.
// False when the crop rectangle lies outside the picture.
bool PlanOutput(jpeg_decompress_struct& source, jpeg_compress_struct& output, const TJpegBlockTurn& turn,
                       Integer Transform, bool ForceGrayscale, const TRect& CropRect, TOutputFrame& frame) {
  if (ForceGrayscale) MakeGrayscale(source, output);
  else if (source.num_components == 1) output.comp_info[0].h_samp_factor = output.comp_info[0].v_samp_factor = 1;
  const bool single = output.num_components == 1;
  const JDIMENSION mcu_h = single ? DCTSIZE : JDIMENSION(source.max_h_samp_factor) * DCTSIZE;
  const JDIMENSION mcu_v = single ? DCTSIZE : JDIMENSION(source.max_v_samp_factor) * DCTSIZE;
  frame.Width = turn.Transposes ? source.image_height : source.image_width;
  frame.Height = turn.Transposes ? source.image_width : source.image_height;
  frame.McuWidth = turn.Transposes ? mcu_v : mcu_h;
  frame.McuHeight = turn.Transposes ? mcu_h : mcu_v;
  if (Transform == jtCrop) {
    TJpegCropRegion region;
    if (!WidenJpegCrop(Integer(source.image_width), Integer(source.image_height),
                       source.max_h_samp_factor * DCTSIZE, source.max_v_samp_factor * DCTSIZE, CropRect, region))
      return false;
    frame.Width = JDIMENSION(region.Width);
    frame.Height = JDIMENSION(region.Height);
    frame.CropColumns = JDIMENSION(region.Left) / frame.McuWidth;
    frame.CropRows = JDIMENSION(region.Top) / frame.McuHeight;
  }
  if (turn.MirrorX && frame.Width >= frame.McuWidth) frame.Width -= frame.Width % frame.McuWidth;
  if (turn.MirrorY && frame.Height >= frame.McuHeight) frame.Height -= frame.Height % frame.McuHeight;
  output.image_width = frame.Width;
  output.image_height = frame.Height;
  if (turn.Transposes) TransposeParameters(output);
  return true;
}

// The blocks of each output component, made from the source's a band at a time as the
// output is written; the source's own arrays when the blocks stay where they are.
jvirt_barray_ptr* OutputArrays(TJpegTranscoding& t, jvirt_barray_ptr* source_arrays, const TJpegBlockTurn& turn,
                               const TOutputFrame& frame) {
  if (!turn.Transposes && !turn.MirrorX && !turn.MirrorY && frame.CropColumns == 0 && frame.CropRows == 0)
    return source_arrays;
  jpeg_compress_struct& output = t.output;
  auto* arrays = static_cast<jvirt_barray_ptr*>((*output.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&output), JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * output.num_components));
  const JDIMENSION mcu_columns = (frame.Width + frame.McuWidth - 1) / frame.McuWidth;
  const JDIMENSION mcu_rows = (frame.Height + frame.McuHeight - 1) / frame.McuHeight;
  int max_h = 1, max_v = 1;
  for (int ci = 0; ci < output.num_components; ++ci) {
    max_h = std::max(max_h, output.comp_info[ci].h_samp_factor);
    max_v = std::max(max_v, output.comp_info[ci].v_samp_factor);
  }
  // The source's whole iMCUs along each output axis, measured in the output's iMCUs.
  const JDIMENSION whole_columns =
      (turn.Transposes ? t.source.image_height : t.source.image_width) / JDIMENSION(max_h * DCTSIZE);
  const JDIMENSION whole_rows =
      (turn.Transposes ? t.source.image_width : t.source.image_height) / JDIMENSION(max_v * DCTSIZE);
  for (int ci = 0; ci < output.num_components; ++ci) {
    const jpeg_component_info& c = output.comp_info[ci];
    TJpegBlockTurn component = turn;
    component.MirrorWidth = whole_columns * JDIMENSION(c.h_samp_factor);
    component.MirrorHeight = whole_rows * JDIMENSION(c.v_samp_factor);
    component.OffsetX = frame.CropColumns * JDIMENSION(c.h_samp_factor);
    component.OffsetY = frame.CropRows * JDIMENSION(c.v_samp_factor);
    const JBLOCKROW* source = TJpegBlockArrays::RowsOf(source_arrays[ci]);
    // The component's size in blocks is known once the output has been set up for writing.
    const jpeg_component_info* sized = &output.comp_info[ci];
    const auto make = [component, source, sized](JDIMENSION first, JDIMENSION count, JBLOCKARRAY out) {
      const JDIMENSION rows = first < sized->height_in_blocks ? std::min(count, sized->height_in_blocks - first) : 0;
      TurnBlocks(component, source, out, sized->width_in_blocks, first, rows);
    };
    arrays[ci] = t.arrays.AllocateMade(mcu_columns * JDIMENSION(c.h_samp_factor),
                                       mcu_rows * JDIMENSION(c.v_samp_factor), JDIMENSION(c.v_samp_factor), make);
    if (!arrays[ci]) ERREXIT1(&output, JERR_OUT_OF_MEMORY, 11);
  }
  return arrays;
}

// The input's chosen markers, after the headers the output wrote itself (start of image,
// its own JFIF or Adobe marker), whose copies from the source would be duplicates.
void CopyMarkers(jpeg_compress_struct& output, const Byte* input, size_t size, Integer CopyMarkers) {
  if (CopyMarkers <= jmCopyNone) return;
  for (const TSegment& s : HeaderSegments(input, size, 2)) {
    if (!MarkerTravels(s.Marker, CopyMarkers)) continue;
    const Byte* payload = input + s.Begin + 4;
    const size_t length = s.PayloadLength();
    if (s.Marker == kApp0 && output.write_JFIF_header && IsJfif(payload, length)) continue;
    if (s.Marker == kApp14 && output.write_Adobe_marker && IsAdobe(payload, length)) continue;
    jpeg_write_marker(&output, s.Marker, payload, static_cast<unsigned int>(length));
  }
}

// Reads the source's coefficients and writes them transformed to Out. A warning of the
// library (data cut short or damaged, which it would fill with grey) fails the transform:
// its output would not be the picture.
void Transcode(const Byte* input, size_t size, TStream& Out, TProgressRec& Progress, Integer Transform,
               bool ForceGrayscale, Integer CopyMarkers_, const TRect& CropRect) {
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
  const TJpegBlockTurn turn = TurnOf(Transform);
  TOutputFrame frame{};
  AttachJpegStreamDest(&output, t.dest, Out, Progress);
  const bool planned = JpegGuarded(t.errors, [&] {
    jpeg_copy_critical_parameters(&source, &output);
    return PlanOutput(source, output, turn, Transform, ForceGrayscale, CropRect, frame);
  });
  if (!planned) {
    Progress.Fail("JPEG: the crop rectangle lies outside the picture");
    return;
  }
  jvirt_barray_ptr* output_arrays = JpegGuarded(t.errors, [&] { return OutputArrays(t, source_arrays, turn, frame); });
  JpegGuarded(t.errors, [&] {
    jpeg_write_coefficients(&output, output_arrays);
    CopyMarkers(output, input, size, CopyMarkers_);
  });
  if (Progress.Aborted()) return;
  JpegGuarded(t.errors, [&] {
    jpeg_finish_compress(&output);
    jpeg_finish_decompress(&source);
  });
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
  const size_t size = static_cast<size_t>(available);

  try {
    if (!UpdateExif) {
      Transcode(input, size, OutStream, Progress, Transform, ForceGrayscale, CopyMarkers, CropRect);
      return;
    }
    TMemoryStream transformed;
    Transcode(input, size, transformed, Progress, Transform, ForceGrayscale, CopyMarkers, CropRect);
    if (!Progress.Aborted() && !RefreshExif(transformed, OutStream, Progress, Transform == jtCrop))
      Progress.Fail("JPEG: the EXIF block of the turned picture could not be written");
  } catch (const EPxJpegException&) {
    // The library's error: the abort flag and the reason are set already.
  }
}
