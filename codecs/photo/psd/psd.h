// Photoshop files: the merged image or the layers with their masks, read and written. The
// content test IsPhotoshopStream lives in psd_detect.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codecs/photo/psd/psd_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// One layer of a layered image, or a user mask that follows its layer.
struct TPxLayer {
  TPxBitmap Bitmap;
  Integer PosX = 0;
  Integer PosY = 0;
  Double Opacity = 1;
  std::string Name;
  Boolean Visible = true;
  Boolean Cropped = false;
  Boolean IsMask = false;
};
using TPxLayerList = std::vector<std::unique_ptr<TPxLayer>>;

// Reads the file at the stream's position: Bitmap nullptr reads only the header and the
// resources; with LoadLayers and a list, the layers go into Layers instead of reading the
// merged image. Stream errors pass out; other failures set the abort flag.
void DecodePhotoshop(TStream& Stream, TPxBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                     Boolean LoadLayers, TPxLayerList* Layers);

// Writes Bitmap as the merged image, with Layers (may be empty) as its layers.
void EncodePhotoshop(TStream& Stream, TIOParamsVals& IOParams, TProgressRec& Progress, TPxBitmap& Bitmap,
                     const TPxLayerList& Layers);
