/*
 * Loads the placeholder into the caller's bitmap and converts it for painting, with a fallback
 * when loading fails.
 */
#include "app/hourglass.h"

#include "app/options.h"
#include "imageio/io/image_io.h"
#include "platform/core/exception.h"
#include "platform/pximage/resample_size.h"
#include "ui/pximage_qimage.h"

void LoadHourGlass(TPxBitmap& bitmap, int size) {
  const std::string file_name = TOptions::GetOptions()->AppPath() + "HourGlass.bmp";
  auto io = TPxImageIO::CreateFromBitmap(&bitmap);
  io->LoadFromFile(file_name);
  // Raised before scaling, so Resample never gets an empty bitmap.
  if (io->Aborting() || bitmap.IsEmpty()) throw Exception("Cannot load \"" + file_name + "\"");
  Resample(bitmap, size, size, rfLanczos3, false);
}

QImage HourGlassPicture(TPxBitmap& bitmap, int size) {
  try {
    LoadHourGlass(bitmap, size);
    return PxBitmapToQImage(bitmap);
  } catch (const Exception&) {
    // Only the returned picture is black; bitmap keeps whatever the failed load left.
    QImage empty(1, 1, QImage::Format_RGB32);
    empty.fill(Qt::black);
    return empty;
  }
}
