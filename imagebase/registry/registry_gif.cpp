// GIF is readable and writable only while LZW coders are installed: the open and save
// dialogs ask the registry, so its GIF record follows the global coder slots.
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "platform/pximage/global_settings.h"

void SyncGifFormatCapability() {
  TPxFileFormatInfo* gif = FindFormatByType(ftGIF);
  if (!gif) return;
  const TPxGlobalSettings& settings = PxGlobalSettings();
  gif->ReadFunction = settings.DefGIF_LZWDECOMPFUNC ? BuiltinReadMarker : nullptr;
  gif->WriteFunction = settings.DefGIF_LZWCOMPFUNC ? BuiltinWriteMarker : nullptr;
}
