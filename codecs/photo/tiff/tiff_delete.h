// Removing pages from a TIFF: the pages kept are copied into a new layout with all their
// data (strips and tiles, out-of-line values, the EXIF, GPS, interoperability and SubIFD
// directories, the JPEG interchange stream), so nothing points into the old one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/stream.h"

// The TIFF at position 0 of Stream without the pages listed, or nothing when the data are
// not a TIFF or a page to keep cannot be copied whole (a directory outside the data,
// strip offsets without byte counts). Kept receives the pages copied.
std::optional<std::vector<Byte>> RebuildTiffWithoutPages(TStream& Stream, std::vector<Integer> Indexes,
                                                         Integer& Kept);

// Removes the pages listed; the stream then holds exactly the rebuilt TIFF. Answers the
// pages left; 0, with the stream untouched, when it cannot be rebuilt.
Integer DeleteTiffFrames(TStream& Stream, const std::vector<Integer>& Indexes);
// The same on a file, which is replaced as a whole (a new file renamed over it), so a
// failure at any point leaves the old file as it was.
Integer DeleteTiffFileFrames(const std::string& FileName, const std::vector<Integer>& Indexes);
