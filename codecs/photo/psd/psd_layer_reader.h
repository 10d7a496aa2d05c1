// The layer section: each layer's record and channels into a TPxLayer, with a user mask as
// a layer of its own right after it.
#pragma once

#include <string>

#include "codecs/photo/psd/psd.h"
#include "codecs/photo/psd/psd_format.h"
#include "platform/core/stream_reader.h"

struct TPsdLayerBudget {
  Int64 file_size = 0;
  Int64 spent = 0;  // bytes of the layer bitmaps allocated so far
};

// Reads the layer information that starts at the reader's position and ends at section_end
// into layers (layers of width or height 0 are left out with their masks). Answers False,
// with why, for a damaged section or data the budget cannot justify. The reader is left
// where it stopped; the caller moves to section_end. With transparency_only each layer's
// bitmap is a 1-bit one of the layer's size holding no colour, with the layer's transparency
// as its alpha channel; a mask's bitmap is a 1-bit one of the mask's size, unread.
bool ReadPsdLayers(TStreamReader& reader, Int64 section_end, const TPsdHeader& header, TPxPixelFormat pf,
                   TProgressRec& progress, TPxLayerList& layers, std::string& why, bool transparency_only = false);
