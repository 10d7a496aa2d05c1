#include "imageio/image_io_unit.h"

#include <mutex>

#include "codecs/photo/lzw/lzw_install.h"
#include "imageio/cms/cms_convert.h"
#include "imageio/registry/registry.h"
#include "platform/pximage/global_settings.h"

void EnsureImageIOUnit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The coders come first: the registry decides from them whether GIF can be read.
    InstallDefaultLzwCoders(PxGlobalSettings());
    InitFileFormats();
    InstallColorManagement();
  });
}

void FinalizeImageIOUnit() { FreeFileFormats(); }
