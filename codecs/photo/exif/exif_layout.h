// The directories of an EXIF block as a rewrite may keep them. Cameras' blocks arrive
// damaged in every way: entries of no known type or of no values, values past the block's
// end or over its header or a directory, pointers to nothing or to each other. A rewrite
// that kept such an entry would state it anew where it no longer means anything: readers
// then drop the whole directory (an entry of no known type sorted first), libtiff refuses
// the TIFF page that carries it, and a value that lay outside the block reads the bytes the
// rewrite appended there. Every road that rewrites a block reads it here and keeps only
// what can be read.
#pragma once

#include <optional>
#include <vector>

#include "codecs/photo/exif/exif_directory.h"

struct TExifLayout {
  std::optional<TExifDirectory> Main, Exif, Gps, Interop, Thumbnail;

  // The directories present, in the order above.
  std::vector<TExifDirectory*> All();
  std::vector<const TExifDirectory*> All() const;
};

// The main directory of Block, the EXIF, GPS and Interop directories its pointers lead to
// and the thumbnail page that follows it, each holding only its sound entries:
// - a type from BYTE to DOUBLE (a pointer may also be an IFD), at least one value, a tag
//   other than 0 (GPSVersionID is tag 0 of the GPS directory), the first entry of its tag;
// - a value that lies inside the block, past its header, over no directory and not over
//   the maker note's value (which stays: the other is the one dropped); values that lie
//   over one another are kept, each as it reads;
// - in the main directory and the thumbnail page, an orientation from 1 to 8, a
//   resolution unit from 1 to 3 and resolutions of unsigned numbers, the only values
//   these have (libtiff refuses a page with any other);
// - a pointer to a directory of its own with something sound in it, in the directory that
//   holds such pointers (an EXIF, GPS, Interop or sub-image pointer elsewhere is not
//   followed here, and readers would follow it to whatever bytes it names).
// A directory other than the main one that is no directory at all (IsSoundExifDirectory:
// a pointer into a thumbnail's bytes) or lies over one already read (a loop) is gone with
// its pointer. A directory whose count runs past the block keeps the entries inside it that
// come in ascending order of tag (ReadDirectoryCut). A pointer that leads nowhere is gone
// with its directory; the main directory's next offset is 0 unless it leads to a thumbnail
// page, and the others' is 0. Main is absent when the block has no readable main directory.
TExifLayout ReadExifLayout(const TExifBlockBytes& Block);
