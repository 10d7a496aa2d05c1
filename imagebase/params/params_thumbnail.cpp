/*
 * Renders the I/O object's own image, resampled to the requested size, into the parameters' EXIF
 * thumbnail bitmap.
 */
#include "imagebase/params/params.h"
#include "platform/pximage/resample.h"
#include "platform/pximage/resample_size.h"

void TIOParamsVals::UpdateEXIFThumbnail(Integer Width, Integer Height, TResampleFilter ResampleFilter) {
  const TPxBitmap* image = fPxImageIO ? fPxImageIO->ParamsOwnerBitmap() : nullptr;
  // Without an image to draw from, an earlier thumbnail stays as it is.
  if (!image || image->IsEmpty()) return;
  if (!fEXIF_Bitmap) fEXIF_Bitmap = std::make_unique<TPxBitmap>();
  const TResampleSize size = ResampleTargetSize(image->Width(), image->Height(), Width, Height, false);
  ResampleBitmap(*image, *fEXIF_Bitmap, size.Width, size.Height, ResampleFilter);
}
