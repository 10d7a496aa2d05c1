// Rewrites any byte sequence as a JPEG file: both marker injectors and the lossless
// transform with every code, the first byte choosing the transform's options. None may
// crash, hang or raise, whatever the segments and their lengths claim.
#include <cstdint>

#include "imagebase/metadata/iptc_info_list.h"
#include "codecs/photo/jpeg/jpeg_inject.h"
#include "codecs/photo/jpeg/jpeg_transform.h"
#include "imagebase/params/params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  TPxMemStream input(data + 1, Int64(size - 1));

  TPxIPTCInfoList iptc;
  iptc.AddStringItem(2, 25, "word");
  TIOParamsVals params;
  params.SetEXIF_HasEXIFData(true);
  params.SetEXIF_Make("Maker");
  TProgressRec none;
  {
    TMemoryStream out;
    input.SetPosition(0);
    InjectJpegIptc(input, out, iptc, none);
  }
  {
    TMemoryStream out;
    input.SetPosition(0);
    InjectJpegExif(input, out, params, none);
  }
  TMemoryStream out;
  input.SetPosition(0);
  TAbortFlag aborted{false};
  TProgressRec progress;
  progress.Aborting = &aborted;
  const TRect crop{options & 0x0F, options >> 4, 40, 30};
  TransformJpeg(input, out, progress, (options % 9) + 1, (options & 0x10) != 0, options % 3, crop, (options & 0x20) != 0);
  return 0;
}
