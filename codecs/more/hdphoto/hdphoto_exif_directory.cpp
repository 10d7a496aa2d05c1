#include "codecs/more/hdphoto/hdphoto_exif_directory.h"

#include <algorithm>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/exif/exif_makernote.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

using namespace hdp_le;

// The encoder takes an entry of any of these tags, in whatever directory it is handed, for a
// pointer to a directory of its own to copy, and keeps where it wrote that entry in 16 bits:
// past the file's first 64 KB (long texts come before the directories) it writes the
// directory's offset outside its buffer. So no directory it is handed holds one: the Interop
// pointer is laid in by Finish, and one of them anywhere else points at nothing in this file.
bool IsPointerTag(Word tag) { return tag == tagExifIFD || tag == tagGpsIFD || tag == tagInteropIFD; }

// Stands where the Interop pointer goes in what the encoder is handed: an entry the encoder
// copies as plain bytes, the Interop directory's, which keeps the room Finish lays the
// pointer and the directory in. It never reaches the file.
constexpr Word kInteropRoomTag = 0xFFFF;

// A directory of a little-endian block read soundly (ReadExifLayout), on its own; its
// pointers go, the Interop one to be written where that directory is laid.
THdpDirectory Standalone(const TExifBlockBytes& block, const TExifDirectory& directory) {
  THdpDirectory out;
  for (const TExifEntry& e : directory.Entries) {
    if (IsPointerTag(e.Tag)) continue;
    THdpDirectory::TItem item{e, {}};
    if (TExifBlockBytes::ValueSize(e) > 4) {
      const std::optional<TExifValue> value = block.Value(e);
      if (!value) continue;
      item.Value = value->Bytes;
    }
    out.Items.push_back(std::move(item));
  }
  out.Sort();
  if (const TExifEntry* note = directory.Find(tagMakerNote)) out.NoteFrom = block.FieldNumber(*note);
  return out;
}

// The EXIF and GPS directories of a TIFF structure as this file holds them; none for a
// directory the structure does not hold, and none at all when it has no readable main
// directory. A big-endian structure is made little-endian, as the file is.
bool ReadDirectories(std::vector<Byte> tiff, std::optional<THdpDirectory>& exif, std::optional<THdpDirectory>& gps) {
  TExifBlockBytes block;
  if (!block.Open(std::move(tiff))) return false;
  const bool intel = block.Intel();
  TExifLayout layout = ReadExifLayout(block);
  if (!layout.Main || !block.TurnLittleEndian(layout.All())) return false;
  if (layout.Exif) {
    exif = Standalone(block, *layout.Exif);
    exif->NoteIntel = intel;
    if (layout.Interop) exif->Interop = std::make_shared<THdpDirectory>(Standalone(block, *layout.Interop));
  }
  if (layout.Gps) gps = Standalone(block, *layout.Gps);
  return true;
}

}  // namespace

std::optional<std::vector<Byte>> THdpDirectory::Lay(Cardinal At, bool MoveNote) const {
  const size_t count = Items.size() + (Interop ? 1 : 0);
  std::vector<Byte> out(2 + kEntrySize * count + 4, 0);
  Put16(out, 0, Cardinal(count));
  // The Interop pointer takes its place among the tags; its value is known once the values
  // before the Interop directory are laid.
  std::optional<size_t> pointer;
  size_t slot = 0;
  for (const TItem& item : Items) {
    if (Interop && !pointer && item.Entry.Tag > tagInteropIFD) pointer = slot++;
    const size_t e = 2 + kEntrySize * slot++;
    Put16(out, e, item.Entry.Tag);
    Put16(out, e + 2, item.Entry.Type);
    Put32(out, e + 4, item.Entry.Count);
    if (TExifBlockBytes::ValueSize(item.Entry) <= 4) {
      std::copy(item.Entry.Field, item.Entry.Field + 4, out.begin() + Int64(e + 8));
      continue;
    }
    if (out.size() % 2) out.push_back(0);
    const Cardinal at = At + Cardinal(out.size());
    Put32(out, e + 8, at);
    if (MoveNote && item.Entry.Tag == tagMakerNote) {
      const std::optional<std::vector<Byte>> moved = MoveMakerNote(item.Value, NoteIntel, NoteFrom, at);
      if (!moved) return std::nullopt;
      out.insert(out.end(), moved->begin(), moved->end());
    } else {
      out.insert(out.end(), item.Value.begin(), item.Value.end());
    }
  }
  if (Interop) {
    if (!pointer) pointer = slot++;
    if (out.size() % 2) out.push_back(0);
    const Cardinal at = At + Cardinal(out.size());
    const size_t e = 2 + kEntrySize * *pointer;
    Put16(out, e, tagInteropIFD);
    Put16(out, e + 2, ttLong);
    Put32(out, e + 4, 1);
    Put32(out, e + 8, at);
    // Only the EXIF directory holds a maker note; a tag of its number elsewhere is a value.
    const std::optional<std::vector<Byte>> interop = Interop->Lay(at, false);
    if (!interop) return std::nullopt;
    out.insert(out.end(), interop->begin(), interop->end());
  }
  return out;
}

std::vector<Byte> THdpDirectory::Handed() const {
  // Laid at offset 0 with no note to move, the directory always has its bytes.
  std::vector<Byte> bytes = *Lay(0, false);
  if (!Interop) return bytes;
  for (size_t e = 2; e + kEntrySize <= 2 + kEntrySize * Get16(bytes, 0); e += kEntrySize) {
    if (Get16(bytes, e) != tagInteropIFD) continue;
    // The Interop directory is laid last: its room runs to the end.
    Put16(bytes, e, kInteropRoomTag);
    Put16(bytes, e + 2, ttUndefined);
    Put32(bytes, e + 4, Cardinal(bytes.size() - Get32(bytes, e + 8)));
  }
  return bytes;
}

void THdpDirectory::SwapPixelSize() {
  for (TItem& item : Items) {
    if (item.Entry.Tag == tagPixelXDimension) item.Entry.Tag = tagPixelYDimension;
    else if (item.Entry.Tag == tagPixelYDimension) item.Entry.Tag = tagPixelXDimension;
  }
  Sort();
}

void THdpDirectory::Sort() {
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TItem& a, const TItem& b) { return a.Entry.Tag < b.Entry.Tag; });
}

THdpDirectory THdpDirectory::WithoutNote() const {
  THdpDirectory without = *this;
  std::erase_if(without.Items, [](const TItem& item) { return item.Entry.Tag == tagMakerNote; });
  return without;
}

THdpExifDirectories HdpExifDirectories(TIOParamsVals& IOParams, bool QuarterTurned) {
  THdpExifDirectories out;
  if (!ReadDirectories(EncodeExifDirectories(IOParams, false), out.Exif, out.Gps))
    ReadDirectories(EncodeExifDirectories(IOParams, true), out.Exif, out.Gps);
  if (out.Exif && QuarterTurned) out.Exif->SwapPixelSize();
  return out;
}
