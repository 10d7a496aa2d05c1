// Turning an image upright from the orientation its EXIF or TIFF tag gives (1 to 8).
#pragma once

class TPxBitmap;

// Turns the image (and its alpha channel) so that it shows as orientation 1 would:
// 2 mirror left-right, 3 half turn, 4 mirror top-bottom, 5 transpose, 6 quarter turn
// clockwise, 7 transverse, 8 quarter turn counter-clockwise. Other values change nothing.
// Answers False when memory for the turned image is short (the image is then unchanged).
bool PxApplyExifOrientation(TPxBitmap& bitmap, int orientation);
// The same into turned, bitmap left as it is (orientation 1, and other values, copy it).
bool PxExifOrientedCopy(const TPxBitmap& bitmap, int orientation, TPxBitmap& turned);
