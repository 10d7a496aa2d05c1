// Reads any byte sequence into the TIFF page editor, queries every tag of every page, makes
// a few edits picked by the last byte, writes the file back and reads that again: the
// written file must hold as many pages as the editor did. None of it may crash, hang or
// raise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/photo/tiff/tiff_handler.h"

namespace {

void QueryAll(const TPxTIFFHandler& h) {
  for (Integer page = 0; page < h.GetPagesCount(); ++page)
    for (Integer tag = 0; tag < h.GetTagsCount(page); ++tag) {
      (void)h.GetTagCode(page, tag);
      (void)h.GetTagType(page, tag);
      (void)h.GetTagLength(page, tag);
      (void)h.GetTagLengthInBytes(page, tag);
      (void)h.GetString(page, tag);
      (void)h.GetTagDescription(page, tag);
      for (Integer k = 0; k < 3; ++k) {
        (void)h.GetInteger(page, tag, k);
        (void)h.GetFloat(page, tag, k);
        (void)h.GetValue(page, tag, k);
        (void)h.GetValueRAW(page, tag, k);
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream in(data, Int64(size));
  TPxTIFFHandler h;
  if (!h.ReadStream(in)) return 0;
  QueryAll(h);

  const uint8_t pick = size ? data[size - 1] : 0;
  if (h.GetPagesCount() > 0) {
    if (pick & 1) h.SetValue(0, 305, ttAscii, std::string("fuzz"));
    if (pick & 2) h.SetValue(0, 282, ttRational, 72.5);
    if ((pick & 4) && h.GetTagsCount(0) > 0) h.DeleteTag(0, 0);
    if ((pick & 8) && h.GetTagsCount(0) > 0) h.CopyTag(0, h.GetTagsCount(0) - 1, h, h.GetPagesCount() - 1);
    if (pick & 16) h.MovePage(0, h.GetPagesCount() - 1);
    if (pick & 32) h.InsertPage(0, h, h.GetPagesCount() - 1);
  }

  TMemoryStream out;
  h.WriteStream(out);
  out.SetPosition(0);
  TPxTIFFHandler again;
  if (!again.ReadStream(out) || again.GetPagesCount() != h.GetPagesCount()) std::abort();
  QueryAll(again);
  return 0;
}
