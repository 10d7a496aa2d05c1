// The EXIF an HD Photo file gives the photo read from it. The file's directory is read as a
// TIFF page's (LoadExifFromTiffStream), its EXIF kept whole as the block every save brings up
// to date; but the file states its resolution in tags of its own, which that block leaves
// out with the other tags of the coded picture.
#pragma once

#include <vector>

#include "platform/core/types.h"

// Block (a TIFF structure, the photo's EXIF_SourceBlock) made to state a resolution of DpiX
// by DpiY per inch in its main directory, as a camera's block does, unless it states one
// already: a save then carries it as it carries the camera's, and a resolution that happens
// to be the parameters' default is not lost. An empty or unreadable block stays as it is.
void StateHdpResolution(std::vector<Byte>& Block, Integer DpiX, Integer DpiY);
