#include "codecs/more/hdphoto/hdphoto_decoder.h"

namespace {

bool Check(ERR err, const char* step, std::string& why) {
  if (!Failed(err)) return true;
  why = JxrStepFailure(step, err);
  return false;
}

// The library sizes its rows from the container's pixel format and decodes what the code
// stream's own header describes; where the two disagree it writes outside its buffers.
bool CodeStreamMatchesContainer(const PKImageDecode& d, std::string& why) {
  PKPixelInfo pixel{};
  pixel.pGUIDPixFmt = &d.guidPixFormat;
  if (Failed(PixelFormatLookup(&pixel, LOOKUP_FORWARD))) {
    why = "the file's pixel format is not supported";
    return false;
  }
  const COLORFORMAT out = d.WMP.wmiI.cfColorFormat, coded = d.WMP.wmiSCP.cfColorFormat;
  bool coded_fits = coded == out;
  if (out == CF_RGB) coded_fits = coded <= YUV_444;
  if (out == CMYK) coded_fits = coded == YUV_444 || coded == CMYK;
  if (out != pixel.cfColorFormat || d.WMP.wmiI.bdBitDepth != pixel.bdBitDepth || !coded_fits) {
    why = "the image data's header contradicts the file's pixel format";
    return false;
  }
  return true;
}

// The library allocates its coder state for every tile before it reads any; a tile holds one
// macroblock at least, and takes a byte of the file at least.
bool TilesArePlausible(const PKImageDecode& d, Int64 data_bytes, std::string& why) {
  const Int64 columns = (Int64(d.WMP.wmiI.cWidth) + 15) / 16, rows = (Int64(d.WMP.wmiI.cHeight) + 15) / 16;
  const Int64 across = Int64(d.WMP.wmiSCP.cNumOfSliceMinus1V) + 1, down = Int64(d.WMP.wmiSCP.cNumOfSliceMinus1H) + 1;
  if (across > columns || down > rows || across * down > std::max<Int64>(data_bytes, 1)) {
    why = "the image data claims more tiles than the image or the file can hold";
    return false;
  }
  return true;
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
  // Without its length the library decodes whatever follows, and stops the program (a failed
  // assertion) where that is not image data.
  if (misc.uImageByteCount == 0) {
    why = "the file does not say how long its image data is";
    return false;
  }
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
  if (!CodeStreamMatchesContainer(*d, why) || !TilesArePlausible(*d, bridge.Bytes(), why)) return false;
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
