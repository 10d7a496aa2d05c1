// The placeholder a thumbnail shows until its image has loaded: "HourGlass.bmp" beside the
// program, scaled to a square.
#pragma once

class TPxBitmap;

// Raises when the picture cannot be read.
void LoadHourGlass(TPxBitmap& bitmap, int size);
