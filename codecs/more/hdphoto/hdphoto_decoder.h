// An HD Photo file opened through the library: its frame chosen, its size, pixel format and
// resolution read, each result checked, the reason of a failure kept. The library parses the
// file's own bytes here, so this runs only in the child process of hdphoto_isolated.h.
#pragma once

#include <string>

#include "codecs/more/hdphoto/hdphoto_jxr.h"
#include "codecs/more/hdphoto/hdphoto_stream.h"
#include "platform/core/types.h"

struct THdpFrame {
  TJxrDecoder decoder;
  U32 frames = 0;
  I32 width = 0, height = 0;
  PKPixelFormatGUID stored{};
  Float res_x = 0, res_y = 0;
};

// Opens the file where the bridge starts, its directory passed by CheckHdpDirectory, and
// selects frame index. False with the reason in why.
bool OpenHdpFrame(TJxrStream& bridge, Integer index, THdpFrame& frame, std::string& why);
