// Bringing the EXIF block of a transformed JPEG in line with its new picture: upright (the
// pixels now are, unless it was only cropped) and with a thumbnail of the new picture, 160
// pixels wide or as wide as a narrower picture.
#pragma once

#include <memory>

#include "codecs/photo/jpeg/jpeg_transform_plan.h"
#include "imagebase/params/params_format_fields.h"
#include "platform/core/stream.h"

class TPxBitmap;

// The output's picture at an eighth of its size, made from the DC coefficients of the
// source's blocks that the output takes. False for a colour space other than gray, YCbCr
// and RGB.
bool MakeReducedJpegPicture(const TJpegTranscoding& T, jvirt_barray_ptr* SourceArrays, const TJpegBlockTurn& Turn,
                            const TJpegOutputFrame& Frame, TPxBitmap& Picture);

// Whether a marker that travels to Output (CopyMarkers choosing them from Input) is an EXIF
// block: only then is there a block to refresh.
bool ExifBlockTravels(const jpeg_compress_struct& Output, const Byte* Input, size_t Size, Integer CopyMarkers);

// The library's smallest decode scale (an eighth, a quarter, a half, whole) that gives a
// Width x Height picture at least the size of its EXIF thumbnail, both ways: a thumbnail
// made by enlarging a smaller picture is blurred.
TIOJPEGScale ExifThumbnailScale(Integer Width, Integer Height);

class TJpegExifRefresh {
 public:
  explicit TJpegExifRefresh(bool KeepOrientation);
  ~TJpegExifRefresh();
  TJpegExifRefresh(const TJpegExifRefresh&) = delete;
  TJpegExifRefresh& operator=(const TJpegExifRefresh&) = delete;

  // Where the reduced picture goes.
  TPxBitmap& Picture();
  // The EXIF fields of the markers that travel to Output, read as the JPEG reader reads
  // them from a file.
  void ReadFields(const jpeg_compress_struct& Output, const Byte* Input, size_t Size, Integer CopyMarkers);
  // The fields and the picture of the transformed datastream Transformed holds, decoded
  // at Scale. False when it cannot be decoded.
  bool DecodeFrom(TStream& Transformed, TIOJPEGScale Scale);
  // Writes Source (a datastream, or the start of one, from position 0) to Out with the
  // refreshed EXIF block in place of the old, which states the transformed picture's size
  // (Width x Height) where the old stated one. False when the block cannot be made or the
  // output refuses bytes.
  bool WriteTo(TStream& Source, TStream& Out, TProgressRec& Progress, Integer Width, Integer Height);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
