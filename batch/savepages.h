// Saving over a file of several pages or frames: the edited page takes its place and the
// others stay as they were.
#pragma once

#include <string>

#include "platform/core/types.h"

class TPxImageIO;

// Writes the image IO holds over the page it was read from (IO's image index) in FileName,
// a TIFF or a GIF read as FileType, every other page kept. The new file is made beside the
// old one and takes its place only when it holds all its pages. Raises with the reason,
// the file left whole, where the page cannot be put back: a format without pages to
// replace, or a file the page writer cannot add to.
void ReplaceSavedPage(TPxImageIO& IO, const std::string& FileName, Integer FileType);
