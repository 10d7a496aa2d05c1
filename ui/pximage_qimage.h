// Pictures of the image layer on screen: a container turned into a QImage for painting.
#pragma once

#include <QImage>

class TPxBitmap;

// A deep copy in 24-bit RGB, or 32-bit ARGB when the container has an alpha channel; a null
// image for an empty container or when memory is short. Safe on any thread.
QImage PxBitmapToQImage(const TPxBitmap& bitmap);
