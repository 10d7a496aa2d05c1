#include "imagebase/registry/registry.h"

#include <algorithm>

#include "imagebase/setup/image_io_unit.h"
#include "imagebase/registry/registry_storage.h"

void BuiltinReadMarker(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec&, Boolean) {}
void BuiltinWriteMarker(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec&) {}
Boolean BuiltinTryMarker(TStream&, Integer) { return false; }

TPxFileFormatList& FileFormatStorage() {
  static TPxFileFormatList list;
  return list;
}

// The first call sets the image layer up, which builds the built-in table after the coders
// it depends on; the set-up runs once even when two threads ask at once.
TPxFileFormatList& FileFormats() {
  EnsureImageIOUnit();
  return FileFormatStorage();
}

void FreeFileFormats() { FileFormats().clear(); }

void RegisterFileFormat(std::unique_ptr<TPxFileFormatInfo> Info) {
  if (Info) FileFormats().push_back(std::move(Info));
}

void UnregisterFileFormat(Integer FileType) {
  auto& list = FileFormats();
  auto it = std::find_if(list.begin(), list.end(),
                         [FileType](const auto& info) { return info->FileType == FileType; });
  if (it != list.end()) list.erase(it);
}

TPxFileFormatInfo* FindFormatByType(Integer FileType) {
  for (const auto& info : FileFormats())
    if (info->FileType == FileType) return info.get();
  return nullptr;
}
