// The image layer's process-wide settings. Set them at start-up on the main thread; the
// readers and writers on every thread only read them afterwards.
#pragma once

#include "platform/core/types.h"
#include "platform/pximage/color_space.h"
#include "platform/pximage/lzw_slots.h"
#include "platform/pximage/pixel_format.h"
#include "platform/pximage/resample_filter.h"

class TIOParamsVals;

// Turns one row of ImageWidth pixels from one colour form into another. The input row may
// be changed in place (six-byte CMYK is inverted there). IOParams may be nullptr.
using TPxConvertColorFunction = void (*)(void* InputScanline, TPxColorSpace InputColorSpace,
                                         void* OutputScanline, TPxColorSpace OutputColorSpace,
                                         Integer ImageWidth, TIOParamsVals* IOParams);

// Optional profile-based CMYK <-> blue-green-red row converters that colour management
// installs; nullptr keeps the fixed formulas. CMYK is as the container stores it
// (255 = no ink).
using TPxCmykRowToBgrFunction = void (*)(const Byte* Cmyk, Byte* Bgr, Integer Count);
using TPxBgrRowToCmykFunction = void (*)(const Byte* Bgr, Byte* Cmyk, Integer Count);

class TPxGlobalSettings {
 public:
  // The file-format registry; the I/O layer creates it and stores it here.
  void* FileFormats = nullptr;
  Integer DefaultDPIX = 300;
  Integer DefaultDPIY = 300;
  TResampleFilter DefaultResampleFilter = rfTriangle;
  // Buffered readers count positions from where the source stood when they were created,
  // so an image embedded at any offset of a stream reads as a file of its own.
  Boolean UseRelativeStreams = true;
  TPxConvertColorFunction ConvertColorFunction = nullptr;
  Boolean EnableCMS = false;
  Boolean UseCMYKProfile = true;
  TPxCmykRowToBgrFunction CmykRowToBgr = nullptr;
  TPxBgrRowToCmykFunction BgrRowToCmyk = nullptr;
  // Gray level = (R x Red + G x Green + B x Blue) div 100.
  Integer RedToGrayCoef = 21;
  Integer GreenToGrayCoef = 71;
  Integer BlueToGrayCoef = 8;
  // Largest pixel count a metafile is rendered at (0: no limit).
  Integer MaxImageEMFSize = 0;
  TGIFLZWDecompFunc DefGIF_LZWDECOMPFUNC = nullptr;
  TGIFLZWCompFunc DefGIF_LZWCOMPFUNC = nullptr;
  TTIFFLZWDecompFunc DefTIFF_LZWDECOMPFUNC = nullptr;
  TTIFFLZWCompFunc DefTIFF_LZWCOMPFUNC = nullptr;
};

// The one settings object of the process.
TPxGlobalSettings& PxGlobalSettings();
