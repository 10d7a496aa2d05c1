/*
 * Each function turns one metadata block into a tag of the page's list, passing its bytes through
 * that list, and returns without adding a tag when the block is absent or empty or, for the
 * profile, invalid or already applied.
 */
#include "codecs/photo/tiff/tiff_writer_metadata.h"

#include "imagebase/params/params.h"

void AddTiffTagIptc(TTiffTagList& List, const TIOParamsVals& IOParams) {
  std::vector<Byte> buffer = IOParams.IPTC_Info().SaveToStandardBuffer(false);
  if (buffer.empty()) return;
  // Rounding up keeps the tail: 10 bytes give a count of 3, so 12 bytes are written.
  const Cardinal count = Cardinal((buffer.size() + 3) / 4);
  // The LONGs cover whole words: the last one is padded with zeros.
  buffer.resize(size_t(count) * 4, 0);
  List.Add(33723, ttLong, count, List.WriteData(buffer.data(), buffer.size()));
}

void AddTiffTagXmp(TTiffTagList& List, const std::string& Packet) {
  if (Packet.empty()) return;
  List.AddTiffTagData(700, ttByte, Cardinal(Packet.size()), Packet.data(), Packet.size());
}

void AddTiffTagImagingAnnot(TTiffTagList& List, const TIOParamsVals& IOParams) {
  // Reading the annotations through the property would create them on a const object.
  if (!IOParams.fImagingAnnot) return;
  const std::vector<Byte> buffer = IOParams.fImagingAnnot->SaveToStandardBuffer();
  if (buffer.empty()) return;
  List.AddTiffTagData(32932, ttByte, Cardinal(buffer.size()), buffer.data(), buffer.size());
}

void AddTiffTagICC(TTiffTagList& List, const TIOParamsVals& IOParams) {
  const TPxICC* icc = IOParams.fInputICCProfile.get();
  // The length is tested while still signed, before the casts below could turn a negative one into
  // a huge count.
  if (!icc || !icc->IsValid() || icc->IsApplied() || icc->RawLength() <= 0) return;
  List.AddTiffTagData(34675, ttUndefined, Cardinal(icc->RawLength()), icc->Raw(), size_t(icc->RawLength()));
}
