// One thumbnail from one file: read through the image I/O object (format by extension),
// turned upright, fitted into a box. Runs on a loader thread with that thread's own object.
#pragma once

#include <QImage>
#include <string>

class TPxImageIO;

struct TThumbnailRecipe {
  int BoxWidth = 196;
  int BoxHeight = 196;
  // Photos carrying a small preview of themselves are shown from it when the box is small
  // enough for it to look sharp.
  bool UseExifThumbnail = true;
  bool EnableAdjustOrientation = true;
};

struct TThumbnailImage {
  QImage Image;              // fitted into the box, never enlarged; null when Failed
  int OriginalWidth = 0;     // the whole image, upright
  int OriginalHeight = 0;
  bool Failed = false;       // the file could not be read
  std::string FailureReason; // why, as the reader gave it; may be empty
};

// The largest box side an embedded preview (usually 160 pixels wide) still fills well.
inline constexpr int kExifThumbnailMaxBox = 213;

// io must be attached to a container of its own; the container is left holding the picture.
TThumbnailImage LoadThumbnail(TPxImageIO& io, const std::string& file_name, const TThumbnailRecipe& recipe);

// The fitted size of a width x height picture in the box, keeping its proportions and never
// enlarging it; at least 1 x 1.
QSize FitIntoBox(int width, int height, int box_width, int box_height);
