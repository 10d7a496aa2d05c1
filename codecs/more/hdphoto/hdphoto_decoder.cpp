#include "codecs/more/hdphoto/hdphoto_decoder.h"

namespace {

bool Check(ERR err, const char* step, std::string& why) {
  if (!Failed(err)) return true;
  why = std::string(step) + " (" + JxrErrorText(err) + ")";
  return false;
}

}  // namespace

bool OpenHdpFrame(TJxrStream& bridge, Integer index, THdpFrame& frame, std::string& why) {
  PKImageDecode* raw = nullptr;
  if (!Check(PKImageDecode_Create_WMP(&raw), "the decoder cannot be created", why)) return false;
  frame.decoder.reset(raw);
  PKImageDecode* d = raw;
  if (!Check(d->Initialize(d, bridge.Get()), "the header cannot be read", why)) return false;
  // The library reads past the end as zeros: a file cut short is found from its directory.
  const WmpDEMisc& misc = d->WMP.wmiDEMisc;
  if (Int64(misc.uImageOffset) + misc.uImageByteCount > bridge.Bytes()) {
    why = "the file ends inside its image data";
    return false;
  }
  // The reference encoder records the alpha plane's length as reaching past the file's end;
  // only its start is held to the file.
  if (misc.uAlphaByteCount > 0 && Int64(misc.uAlphaOffset) >= bridge.Bytes()) {
    why = "the file ends inside its alpha data";
    return false;
  }
  if (!Check(d->GetFrameCount(d, &frame.frames), "the frame count cannot be read", why)) return false;
  if (index < 0 || U32(index) >= frame.frames) {
    why = "the file has no frame " + std::to_string(index);
    return false;
  }
  if (index > 0 && !Check(d->SelectFrame(d, U32(index)), "the frame cannot be selected", why)) return false;
  if (!Check(d->GetPixelFormat(d, &frame.stored), "the pixel format cannot be read", why) ||
      !Check(d->GetSize(d, &frame.width, &frame.height), "the image size cannot be read", why) ||
      !Check(d->GetResolution(d, &frame.res_x, &frame.res_y), "the resolution cannot be read", why))
    return false;
  if (frame.width <= 0 || frame.height <= 0) {
    why = "the image has no width or no height";
    return false;
  }
  return true;
}

Integer CountHdpFrames(TStream& stream) {
  TJxrStream bridge(stream);
  THdpFrame frame;
  std::string why;
  if (!OpenHdpFrame(bridge, 0, frame, why)) return 0;
  return Integer(frame.frames);
}
