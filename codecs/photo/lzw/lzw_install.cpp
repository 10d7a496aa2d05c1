#include "codecs/photo/lzw/lzw_install.h"

#include "codecs/photo/lzw/lzw.h"

void InstallDefaultLzwCoders(TPxGlobalSettings& settings) {
  settings.DefGIF_LZWDECOMPFUNC = &GifLzwDecode;
  settings.DefGIF_LZWCOMPFUNC = &GifLzwEncode;
  settings.DefTIFF_LZWDECOMPFUNC = &TiffLzwDecode;
  settings.DefTIFF_LZWCOMPFUNC = &TiffLzwEncode;
}
