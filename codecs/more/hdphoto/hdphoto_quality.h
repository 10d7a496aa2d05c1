// The quality scale of the reference encoder: a value from 0 to 1 becomes the quantizers of
// luma and chroma, low and high pass, the overlap and the chroma sampling it would choose, so
// a file written at a quality is the file that encoder writes at it.
#pragma once

#include "codecs/more/hdphoto/hdphoto_jxr.h"

// Sets the quantizers (and, for colour images, the overlap and chroma sampling) of an encoder
// whose pixel format is set, for Quality in [0, 1); 1 and above is lossless.
void ApplyHdpQuality(CWMIStrCodecParam& scp, const PKPixelInfo& pixel, Double Quality, int width);
