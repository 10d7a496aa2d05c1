/*
 * Installs the LZW coders before the format registry that relies on them, then colour management;
 * teardown frees only the registry.
 */
#include "codecs/photo/lzw/lzw_install.h"
#include "imageio/cms_convert.h"
#include "imageio/image_io.h"
#include "imageio/registry.h"
#include "platform/pximage/global_settings.h"

void InitImageIOUnit() {
  InstallDefaultLzwCoders(PxGlobalSettings());
  InitFileFormats();
  InstallColorManagement();
}

void FinalizeImageIOUnit() { FreeFileFormats(); }
