// The JPEG library's interface, as every file of this folder includes it.
#pragma once

#include <cstdio>  // the library's header needs FILE declared first

#include <jpeglib.h>

// The library names two marker codes as macros; the marker list has typed constants of
// the same names and values.
#undef JPEG_APP0
#undef JPEG_COM
#include "imagebase/metadata/marker_list.h"
