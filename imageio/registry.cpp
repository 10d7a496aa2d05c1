/*
 * Keeps the process-wide list of file formats and finds entries by type number. Registering,
 * removing, finding and clearing all go through FileFormats, which fills the list on first use.
 * Only that first build is guarded against concurrent threads; later changes take no lock.
 */
#include "imageio/registry.h"

#include <algorithm>

#include "imageio/registry_storage.h"

void BuiltinReadMarker(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec&, Boolean) {}
void BuiltinWriteMarker(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec&) {}
Boolean BuiltinTryMarker(TStream&, Integer) { return false; }

// Code running inside InitFileFormats needs this accessor, since FileFormats would re-enter its
// own unfinished static.
TPxFileFormatList& FileFormatStorage() {
  static TPxFileFormatList list;
  return list;
}

// The first call builds the built-in table; a function-local static makes that first build
// safe even when two threads ask at once.
TPxFileFormatList& FileFormats() {
  static const bool built = (InitFileFormats(), true);
  (void)built;
  return FileFormatStorage();
}

// The built-in table does not come back afterwards, as its build runs once per process.
void FreeFileFormats() { FileFormats().clear(); }

void RegisterFileFormat(std::unique_ptr<TPxFileFormatInfo> Info) {
  if (Info) FileFormats().push_back(std::move(Info));
}

// Removes the first match only; a later entry of the same type then becomes the one found.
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
