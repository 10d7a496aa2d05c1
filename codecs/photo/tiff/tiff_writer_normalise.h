// The first step of writing a TIFF page: the parameters' photometric interpretation, bits,
// samples and compression are brought in line with the bitmap and with one another, and
// the image the rows come from is chosen (the caller's bitmap or a converted copy).
#pragma once

#include "codecs/photo/tiff/tiff_writer_options.h"

// Changes IOParams' TIFF_PhotometInterpret, BitsPerSample, SamplesPerPixel and
// TIFF_Compression to what is written, and fills Options and Image.
void NormaliseTiffPage(TPxBitmap& Bitmap, TIOParamsVals& IOParams, TTIFFWriterOptions& Options,
                       TTiffWriterImage& Image);
