// Showing a wide grey image through its black and white values: the samples between them
// spread over the whole range, those outside clipped.
#pragma once

#include "platform/pximage/pixel_format.h"

class TPxBitmap;

// Sets the black and white values of a px16g, px8g or px24RGB image to its lowest and
// highest sample (none when every sample is the same).
void PxComputeBlackWhite(TPxBitmap& Bitmap);

// Stretches the samples of a px16g in place so that Black shows as 0 and White as 65,535
// (a picture for the screen; the image's own samples stay untouched). Does nothing unless
// White is above Black.
void PxStretchBlackWhite(TPxBitmap& Bitmap, double Black, double White);

// Pictures for the screen: when Source is a px16g with its black and white values set and
// the picture is going to 8 bits a channel (Target's format), stretches Picture (taken from
// Source, still px16g) by them. Wide targets keep the samples as they are.
void PxShowBlackWhite(const TPxBitmap& Source, TPxBitmap& Picture, TPxPixelFormat Target);
