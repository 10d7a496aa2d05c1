#include "codecs/photo/lzw/lzw_install.h"

#include "codecs/photo/lzw/lzw.h"
#include "imagebase/setup/image_io_unit.h"

void InstallDefaultLzwCoders(TPxGlobalSettings& settings) {
  settings.DefGIF_LZWDECOMPFUNC = &GifLzwDecode;
  settings.DefGIF_LZWCOMPFUNC = &GifLzwEncode;
  settings.DefTIFF_LZWDECOMPFUNC = &TiffLzwDecode;
  settings.DefTIFF_LZWCOMPFUNC = &TiffLzwEncode;
}

// Nothing calls this file by name, so from a static library the linker would leave it out;
// the library's users name this constant as undefined (CMakeLists.txt), which brings it in.
extern "C" const bool BwLzwCodersStep = AddImageIOUnitStep(&InstallDefaultLzwCoders);
