// The EXIF of a TIFF page as the block a JPEG carries. A camera's TIFF holds in its page's
// directory, and the EXIF, GPS and Interop directories it points at, far more than the
// parameter fields name (maker notes, lens data, time zones, tags some cameras put in the
// main directory); read into a block of its own, it travels on every save as a JPEG's block
// does, brought up to date the same way.
#pragma once

#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "platform/core/types.h"

// A TIFF structure in the page's byte order: the main directory holding the page's tags but
// those of its picture (IsTiffPageTag, and an HD Photo container's own, whose directory is
// read as a page's) and those the parameters carry on their own (IPTC,
// XMP, Photoshop's resources and layers), then the EXIF (with its Interop directory) and
// GPS directories, each value read from the page's stream. A maker note is moved with its
// offsets (MoveMakerNote), or left out where that cannot be done soundly. Entries whose
// value lies outside the stream, or of no known type, are left out, and so is what would
// make the block larger than a budget no camera reaches. Empty when the page holds no
// EXIF: neither EXIF nor GPS directory, and in its own directory nothing but a description,
// an orientation of 1, a resolution, the software that wrote it and the colorimetry every
// writer states.
// Main is the page's directory; Exif and Gps the directories its pointers lead to, or
// nullptr (the reader passes only sound ones, KeepSoundLinkedDirectory); the Interop
// directory is taken when it is sound and lies over none of the three.
std::vector<Byte> ExifBlockOfTiffPage(const TTIFFEnv& Main, const TTIFFEnv* Exif, const TTIFFEnv* Gps);
