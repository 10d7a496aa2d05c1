// The pixel data of one TIFF page: strips coded row by row (none, fax, LZW, PackBits,
// Deflate, JPEG) or the old-style JPEG interchange stream, with the tags that locate them.
#pragma once

#include "codecs/photo/tiff/tiff_tag_list.h"
#include "codecs/photo/tiff/tiff_writer_options.h"

// Writes the strips at the stream's position and adds RowsPerStrip, StripOffsets and
// StripByteCounts. Stops after the current row when the abort flag is set.
void WriteTiffStrips(TTiffTagList& List, TTiffWriterImage& Image, TTIFFWriterOptions& Options,
                     TProgressRec& Progress);

// Compression 6: the whole image as one JPEG interchange stream, with the strip tags
// pointing at its scan.
void WriteTiffOldJpeg(TTiffTagList& List, TTiffWriterImage& Image, TTIFFWriterOptions& Options,
                      TProgressRec& Progress);

// Rows per strip for a strip count asked for (0: strips of about 512 KB).
Integer TiffRowsPerStrip(Integer Height, Integer RowLength, Integer StripCount);
