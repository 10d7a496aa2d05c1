// An HD Photo file opened through the library: its frame chosen, its size, pixel format and
// resolution read, each result checked, the reason of a failure kept.
#pragma once

#include <string>

#include "codecs/more/hdphoto/hdphoto_jxr.h"
#include "codecs/more/hdphoto/hdphoto_stream.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"

struct THdpFrame {
  TJxrDecoder decoder;
  U32 frames = 0;
  I32 width = 0, height = 0;
  PKPixelFormatGUID stored{};
  Float res_x = 0, res_y = 0;
};

// Opens the file at the stream's position (where the bridge starts) and selects frame index.
// False with the reason in why.
bool OpenHdpFrame(TStream& stream, TJxrStream& bridge, Integer index, THdpFrame& frame, std::string& why);

// The frame count of the file at the stream's position; 0 for anything that is no HD Photo.
Integer CountHdpFrames(TStream& stream);
