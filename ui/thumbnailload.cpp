/*
 * Loads a picture through the caller's I/O object, works out its full upright size, shrinks the
 * bitmap into the box and converts it to a QImage. The parameters and the bitmap belong to the I/O
 * object and live on between calls, so each load sets them afresh. Failures come back in the
 * result's Failed flag.
 */
#include "ui/thumbnailload.h"

#include <algorithm>
#include <exception>

#include "imageio/io/image_io.h"
#include "platform/core/types.h"
#include "platform/pximage/resample_size.h"
#include "ui/pximage_qimage.h"

QSize FitIntoBox(int width, int height, int box_width, int box_height) {
  if (width <= 0 || height <= 0) return {1, 1};
  if (width <= box_width && height <= box_height) return {width, height};
  // The tighter side decides: 400 x 300 in a 196 box gives min(0.49, 0.653), hence 196 x 147. For
  // 1000 x 2 the height rounds to 0 and is raised to 1.
  const double scale = std::min(double(box_width) / width, double(box_height) / height);
  return {std::max(1, int(Round(width * scale))), std::max(1, int(Round(height * scale)))};
}

TThumbnailImage LoadThumbnail(TPxImageIO& io, const std::string& file_name, const TThumbnailRecipe& recipe) {
  TThumbnailImage result;
  TIOParamsVals& params = io.Params();
  const bool exif_preview =
      recipe.UseExifThumbnail && std::max(recipe.BoxWidth, recipe.BoxHeight) <= kExifThumbnailMaxBox;
  params.SetEnableAdjustOrientation(recipe.EnableAdjustOrientation);
  params.SetGetThumbnail(exif_preview);
  // JPEG files decode at the smallest scale that still covers the box.
  params.SetJPEG_Scale(ioJPEG_AUTOCALC);
  params.SetWidth(recipe.BoxWidth);
  params.SetHeight(recipe.BoxHeight);
  // Cleared because a size left by the previous file would otherwise pass for this one's below.
  params.SetOriginalWidth(0);
  params.SetOriginalHeight(0);

  TPxBitmap& bitmap = *io.PxBitmap();
  // Emptied first, so that the IsEmpty test after loading cannot see the previous picture.
  bitmap.FreeImage();
  try {
    io.LoadFromFile(file_name);
  } catch (const std::exception& e) {
    result.Failed = true;
    result.FailureReason = e.what();
    return result;
  } catch (...) {
    // A loader thread must not end the program over one file.
    result.Failed = true;
    return result;
  }
  if (io.Aborting() || bitmap.IsEmpty()) {
    result.Failed = true;
    result.FailureReason = io.LastFailureReason();
    return result;
  }

  // The bitmap may be a reduced decode, so its own size is only the last resort.
  int width = params.OriginalWidth() > 0 ? params.OriginalWidth() : params.Width();
  int height = params.OriginalHeight() > 0 ? params.OriginalHeight() : params.Height();
  if (width <= 0 || height <= 0) {
    width = bitmap.Width();
    height = bitmap.Height();
  }
  // The stored size is the file's; a picture turned upright has its sides exchanged.
  const bool landscape_picture = bitmap.Width() > bitmap.Height();
  const bool portrait_picture = bitmap.Width() < bitmap.Height();
  // A stored 4000 x 3000 with a 147 x 196 bitmap becomes 3000 x 4000; a square bitmap gives no
  // hint and swaps nothing.
  if ((landscape_picture && width < height) || (portrait_picture && width > height)) std::swap(width, height);
  result.OriginalWidth = width;
  result.OriginalHeight = height;

  const QSize fitted = FitIntoBox(bitmap.Width(), bitmap.Height(), recipe.BoxWidth, recipe.BoxHeight);
  if (fitted != QSize(bitmap.Width(), bitmap.Height()) &&
      !Resample(bitmap, fitted.width(), fitted.height(), rfTriangle, false)) {
    result.Failed = true;
    return result;
  }
  result.Image = PxBitmapToQImage(bitmap);
  result.Failed = result.Image.isNull();
  bitmap.FreeImage();
  return result;
}
