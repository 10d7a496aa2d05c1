// The placeholder a thumbnail shows until its image has loaded: "HourGlass.bmp" beside the
// program, scaled to a square.
#pragma once

#include <QImage>

class TPxBitmap;

// Raises when the picture cannot be read.
void LoadHourGlass(TPxBitmap& bitmap, int size);
// The placeholder loaded into bitmap and ready to paint; without a readable picture a black
// pixel, so that a grid still draws.
QImage HourGlassPicture(TPxBitmap& bitmap, int size);
