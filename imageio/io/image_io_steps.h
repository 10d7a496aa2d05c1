// What one format's load or save hands to the shared protocols of the I/O object: the codec
// call and the few steps around it that differ from format to format.
#pragma once

#include <functional>
#include <memory>

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_format.h"

class TPxMask;

// A reader call: reads Stream into the container; a transparency mask it returns is copied
// into the alpha channel.
using TPxReadCall =
    std::function<void(TStream& Stream, TPxBitmap& Bitmap, TProgressRec& Progress, std::unique_ptr<TPxMask>& Mask)>;
using TPxWriteCall = std::function<void(TStream& Stream, TPxBitmap& Bitmap, TProgressRec& Progress)>;

struct TPxLoadStep {
  Integer FileType = 0;
  TPxReadCall Read;
  bool DefaultDpi = true;  // missing resolutions take the global defaults
  bool AutoDpi = true;     // square the pixels when AutoAdjustDPI is on
  bool ViewDpi = true;     // copy the resolution to the view
  // Buffer size of the reader over a file (0: the file stream itself).
  int FileBufferSize = 8192;
  // Runs after the parameters were reset, before the reader.
  std::function<void()> BeforeRead;
  // Format extras after the resolution reaches the view (background colours and such).
  std::function<void()> AfterRead;
};

struct TPxSaveStep {
  Integer FileType = 0;
  TPxWriteCall Write;
  // Pixel formats the writer takes as they are; any other is converted to 24-bit RGB in
  // the container itself first. Empty: no conversion.
  TSet<TPxPixelFormat> KeepFormats;
  // Runs after the conversion, before anything is written (the JPEG marker rebuild).
  std::function<void()> BeforeWrite;
  // The tag of the 12-byte frame a stream save (not a file save) writes in front of the
  // data when StreamHeaders is on; nullptr for formats that have none.
  const char* FrameTag = nullptr;
  // The frame is completed only after a writer that did not fail (else 12 placeholder
  // bytes stay in front of what was written).
  bool FrameOnlySuccess = false;
  // Page inserts open the existing file for reading and writing and leave the parameters'
  // file name and type alone; saves create the file.
  bool Insert = false;
};
