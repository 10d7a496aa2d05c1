// Whether the bytes an EXIF, GPS or Interop pointer leads to were ever a directory. A
// damaged pointer leads into a picture's pixels, a thumbnail, or back to a directory already
// read; read as a directory, those bytes give entries of made-up tags and values (a place
// at 0 degrees, a time of 00:00:00, reference letters that change with every copy, a
// page's structure in its EXIF), which every save would then state as the camera's. A
// camera's own directory arrives damaged too, an entry or two of no known type or one entry
// too many: it is sound, and keeps its readable entries. The TIFF reader, which fills the
// parameter fields, and every road that carries an EXIF block judge by this one test, so
// that the fields and the block agree on what a photo holds.
#pragma once

#include <cstdint>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "platform/core/types.h"

enum class TExifDirectoryKind : uint8_t { Main, Exif, Gps, Interop, Thumbnail };

// One entry as read: its value field as one number (an out-of-line value's offset).
struct TExifEntryShape {
  Word Tag = 0;
  Word Type = 0;
  Cardinal Count = 0;
  Cardinal Field = 0;
};

// An entry whose value can be read from data of Size bytes (a TIFF file or an EXIF block,
// offsets counted from its start): a type from BYTE to IFD, at least one value, and a value
// that either stands in the entry or lies inside the data, past its 8-byte header.
bool IsReadableExifEntry(const TExifEntryShape& Entry, Int64 Size);

// Whether the directory of Kind at Offset, read from data of Size bytes, is one. Cut says
// that its entry count runs past the data's end: Entries are then those that lie inside,
// and only those that come in ascending order of tag with room for the next offset after
// them count (past them the count read other bytes as entries). An entry is good when it is
// readable and of a tag such a directory holds (a GPS tag up to 31, an Interop tag, in an EXIF
// directory none of a page's structure); cameras write tags out of order now and then, so
// order counts only where it tells where a cut directory ends. A directory is sound when
// most of its entries are good, or half of them with the first among them.
bool IsSoundExifDirectory(TExifDirectoryKind Kind, Cardinal Offset, bool Cut,
                          const std::vector<TExifEntryShape>& Entries, Int64 Size);

// A directory that a pointer of a TIFF page led to, loaded into Env (ReadTiffIFDChain): when
// it is sound and lies over none of the directories already read (Read, any of them may be
// nullptr), it keeps its readable entries and the answer is True; else False.
bool KeepSoundLinkedDirectory(TExifDirectoryKind Kind, TTIFFEnv& Env, const std::vector<const TTIFFEnv*>& Read);
