// What the TIFF writer decided for one page: compression, photometric kind, samples and
// the image the rows are built from. Shared by the steps of the writer.
#pragma once

#include <memory>

#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/lzw_slots.h"
#include "platform/pximage/quantizer.h"

// Photometric kinds of the writer.
enum : Integer {
  tkBilevel = 0,  // CCITT fax: 1 means black
  tkGray = 1,
  tkRGB = 2,
  tkPalette = 3,
  tkCMYK = 5,
  tkYCbCr = 6,
  tkCIELab = 7,
};

struct TTIFFWriterOptions {
  TTIFFLZWCompFunc LZWCompFunc = nullptr;
  Word Compression = 1;  // the TIFF number
  Boolean T4TwoDimensional = false;
  Integer FillOrder = 1;
  Integer PhotometricKind = tkRGB;
  Integer Predictor = 1;
  // Palette and gray pages map colours to indexes through it.
  std::unique_ptr<TPxQuantizer> Quantizer;
  Integer QuantizerColors = 0;
  Integer BitsPerSample = 8;
  Integer JpegQuality = 80;
  TIOJPEGColorspace JpegColorSpace = ioJPEG_YCbCr;
  TIOParamsVals* Params = nullptr;
  Boolean HasAlpha = false;
};

// The image the rows come from: the caller's bitmap, or a converted copy the writer owns.
struct TTiffWriterImage {
  TPxBitmap* W = nullptr;
  std::unique_ptr<TPxBitmap> Copy;

  void Replace(std::unique_ptr<TPxBitmap> copy) {
    Copy = std::move(copy);
    W = Copy.get();
  }
  // The copy to change; made from the caller's bitmap first when there is none yet.
  TPxBitmap& Own() {
    if (!Copy) Replace(std::make_unique<TPxBitmap>(*W));
    return *Copy;
  }
};

// Samples per pixel of a kind (alpha adds one to RGB).
Integer TiffKindSamples(const TTIFFWriterOptions& Options);
