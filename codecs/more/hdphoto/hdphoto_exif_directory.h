// The EXIF and GPS directories of an image's parameters as an HD Photo file holds them: each
// a directory of its own, little-endian, laid out where the file has room for it, with every
// offset counting from the file's start. The directories are those of the block the photo
// was read with, brought up to date (EncodeExifBlock), so that every tag of theirs comes
// along, and not only those the parameters have fields for.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "codecs/photo/exif/exif_directory.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "platform/core/types.h"

class TIOParamsVals;

// Numbers of the file's directories, which are little-endian, at a place of their bytes.
namespace hdp_le {
constexpr size_t kEntrySize = 12;
inline Cardinal Get16(const std::vector<Byte>& d, size_t at) { return tiff_bytes::Get16(&d[at], true); }
inline Cardinal Get32(const std::vector<Byte>& d, size_t at) { return tiff_bytes::Get32(&d[at], true); }
inline void Put16(std::vector<Byte>& d, size_t at, Cardinal v) { tiff_bytes::Put16(&d[at], Word(v), true); }
inline void Put32(std::vector<Byte>& d, size_t at, Cardinal v) { tiff_bytes::Put32(&d[at], v, true); }
}  // namespace hdp_le

// A directory to be written on its own, little-endian: its entries in the order of their
// tags, each with its value where that does not fit the entry, and the Interop directory an
// EXIF directory leads to.
struct THdpDirectory {
  struct TItem {
    TExifEntry Entry;
    std::vector<Byte> Value;  // for a value of more than four bytes
  };
  std::vector<TItem> Items;
  std::shared_ptr<const THdpDirectory> Interop;
  // Where the maker note among the items stood in the block it came from, and the byte
  // order of that block (the note keeps its own).
  Cardinal NoteFrom = 0;
  bool NoteIntel = true;

  // The directory as it must stand at offset At of the file: the entries, then each value
  // at an even offset, then the Interop directory, every offset counting from the file's
  // start. MoveNote: the maker note's own offsets moved with it (MoveMakerNote), else its
  // bytes as they are; none when it cannot be moved.
  std::optional<std::vector<Byte>> Lay(Cardinal At, bool MoveNote) const;
  // What the encoder is handed to copy: the directory laid at offset 0, its size the room
  // the encoder keeps, but the Interop pointer an entry of plain bytes (the encoder places
  // no pointer it is handed soundly; Finish lays it in).
  std::vector<Byte> Handed() const;
  // The same directory without its maker note.
  THdpDirectory WithoutNote() const;
  // The pixel width stated as the height and the other way round, for a picture turned by a
  // quarter.
  void SwapPixelSize();
  // The items in the order of their tags.
  void Sort();
};

struct THdpExifDirectories {
  std::optional<THdpDirectory> Exif, Gps;
};

// The EXIF directory (with the Interop directory it leads to) and the GPS directory of
// IOParams' EXIF block, as they may stand in the file; none for a directory the block does
// not hold. QuarterTurned: the picture is written turned by a quarter from how the block
// describes it, so the EXIF pixel width and height trade places. The file keeps no EXIF
// thumbnail: none is encoded for it.
THdpExifDirectories HdpExifDirectories(TIOParamsVals& IOParams, bool QuarterTurned);
