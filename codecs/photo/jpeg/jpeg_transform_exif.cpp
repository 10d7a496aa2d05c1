/*
 * Builds a fresh EXIF thumbnail for a transformed picture and writes the datastream out with the
 * renewed block. The reduced picture comes either from DC coefficients already in memory, followed
 * by ReadFields, or from DecodeFrom, which supplies picture and fields together. Both routes leave
 * their results in one state object, whose bitmap the parameters reach through their owner, so one
 * of them must have run before WriteTo.
 */
#include "codecs/photo/jpeg/jpeg_transform_exif.h"

#include <utility>
#include <vector>

#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_dc_picture.h"
#include "codecs/photo/jpeg/jpeg_inject.h"
#include "codecs/photo/jpeg/jpeg_reader.h"
#include "codecs/photo/jpeg/jpeg_travelling_markers.h"
#include "imagebase/metadata/app_segments.h"
#include "imagebase/params/params.h"
#include "imagebase/params/params_owner.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/resample_size.h"

namespace {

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

}  // namespace

// Owner is declared before Params because Params is built with its address and must be destroyed
// first.
struct TJpegExifRefresh::TState {
  TReducedPicture Owner;
  TIOParamsVals Params{&Owner};
  bool KeepOrientation = false;
};

// Needs the output's component sizes in blocks, so it has to run after jpeg_write_coefficients has
// set them.
bool MakeReducedJpegPicture(const TJpegTranscoding& T, jvirt_barray_ptr* SourceArrays, const TJpegBlockTurn& Turn,
                            const TJpegOutputFrame& Frame, TPxBitmap& Picture) {
  const jpeg_compress_struct& output = T.output;
  if (!DcPictureSupports(output.jpeg_color_space, output.num_components)) return false;
  std::vector<TJpegDcPlane> planes(size_t(output.num_components));
  for (int ci = 0; ci < output.num_components; ++ci) {
    const jpeg_component_info& c = output.comp_info[ci];
    const JQUANT_TBL* table = c.quant_tbl_no >= 0 && c.quant_tbl_no < NUM_QUANT_TBLS
                                  ? output.quant_tbl_ptrs[c.quant_tbl_no]
                                  : nullptr;
    if (!table) return false;
    TJpegDcPlane& plane = planes[size_t(ci)];
    plane.Width = c.width_in_blocks;
    plane.Height = c.height_in_blocks;
    plane.HSampling = c.h_samp_factor;
    plane.VSampling = c.v_samp_factor;
    // A DC coefficient is scaled by the table's first entry, which lies on the diagonal, so a
    // transposed table gives the same value.
    plane.Quantizer = table->quantval[0];
    plane.Dcs.resize(size_t(plane.Width) * plane.Height);
    // The source's blocks are read through the turn, so the plane already lies as the output does.
    TurnDcs(JpegComponentTurn(T, Turn, Frame, ci), TJpegBlockArrays::RowsOf(SourceArrays[ci]), plane.Dcs.data(),
            plane.Width, plane.Height);
  }
  // The size the library's eighth-size decode gives.
  return MakeDcPicture(output.jpeg_color_space, planes, (output.image_width + 7) / 8, (output.image_height + 7) / 8,
                       Picture);
}

bool ExifBlockTravels(const jpeg_compress_struct& Output, const Byte* Input, size_t Size, Integer CopyMarkers) {
  bool found = false;
  ForEachTravellingMarker(Output, Input, Size, CopyMarkers, [&](Byte marker, const Byte* payload, size_t length) {
    found = found || (marker == JPEG_APP1 && IsExifPayload(payload, length));
  });
  return found;
}

TIOJPEGScale ExifThumbnailScale(Integer Width, Integer Height) {
  const TResampleSize thumbnail = ResampleTargetSize(Width, Height, ExifThumbnailWidth(Width), -1, false);
  constexpr std::pair<TIOJPEGScale, Integer> kScales[] = {{ioJPEG_EIGHTH, 8}, {ioJPEG_QUARTER, 4}, {ioJPEG_HALF, 2}};
  // Tried from smallest to largest: a width of 1000 gives 125 at an eighth, short of a 160-pixel
  // thumbnail, then 250 at a quarter, which is enough if the height is too.
  for (const auto& [scale, divisor] : kScales) {
    // The library rounds a scaled side up.
    if ((Width + divisor - 1) / divisor >= thumbnail.Width && (Height + divisor - 1) / divisor >= thumbnail.Height)
      return scale;
  }
  return ioJPEG_FULLSIZE;
}

TJpegExifRefresh::TJpegExifRefresh(bool KeepOrientation) : state_(std::make_unique<TState>()) {
  state_->KeepOrientation = KeepOrientation;
}

// Defined here because the unique_ptr can only delete TState where that type is complete.
TJpegExifRefresh::~TJpegExifRefresh() = default;

TPxBitmap& TJpegExifRefresh::Picture() { return state_->Owner.Bitmap; }

void TJpegExifRefresh::ReadFields(const jpeg_compress_struct& Output, const Byte* Input, size_t Size,
                                  Integer CopyMarkers) {
  TPxMarkerList& markers = state_->Params.JPEG_MarkerList();
  ForEachTravellingMarker(Output, Input, Size, CopyMarkers, [&](Byte marker, const Byte* payload, size_t length) {
    markers.AddMarker(marker, payload, Word(length));
  });
  ReadJpegMetadata(state_->Owner.Bitmap, state_->Params, false);
}

bool TJpegExifRefresh::DecodeFrom(TStream& Transformed, TIOJPEGScale Scale) {
  state_->Params.SetJPEG_Scale(Scale);
  // A separate flag keeps a failed decode from raising the caller's abort flag here; the result
  // reports it instead.
  TAbortFlag aborted{false};
  TProgressRec reading;
  reading.Aborting = &aborted;
  Transformed.Seek(0, soBeginning);
  DecodeJpeg(Transformed, state_->Owner.Bitmap, state_->Params, reading);
  return !aborted;
}

bool TJpegExifRefresh::WriteTo(TStream& Source, TStream& Out, TProgressRec& Progress, Integer Width,
                               Integer Height) {
  TIOParamsVals& params = state_->Params;
  // Orientation 1 means upright; after a crop the pixels still lie as they were stored, so the old
  // value has to stay.
  if (!state_->KeepOrientation) params.SetEXIF_Orientation(1);
  params.MatchEXIFPixelSize(Width, Height);
  // A picture narrower than the thumbnail is decoded whole (ExifThumbnailScale), so the
  // height following the width gives the picture's own size.
  params.UpdateEXIFThumbnail(ExifThumbnailWidth(Width), -1, rfTriangle);
  Source.Seek(0, soBeginning);
  TProgressRec writing;
  // The abort flag is shared, so a cancel reaches the injection too.
  writing.Aborting = Progress.Aborting;
  return InjectJpegExif(Source, Out, params, writing);
}
