#include "codecs/photo/tiff/tags_handler.h"

void TPxTagsHandler::Clear() {
  fUnparsedData.clear();
  fData.Clear();
}

void TPxTagsHandler::Assign(const TPxTagsHandler& source) {
  if (&source == this) return;
  fUnparsedData = source.fUnparsedData;
  fData.Clear();
  // Size() of a stream is not const, though reading it changes nothing.
  const Int64 size = const_cast<TMemoryStream&>(source.fData).Size();
  if (size > 0) fData.WriteBuffer(source.fData.Memory(), size);
  fData.SetPosition(0);
}
