// Stands in until the TIFF reader can parse the block: the JPEG reader already calls
// the routine where it belongs, and nothing is taken from the data yet.
#include "codecs/photo/exif/exif_block.h"

bool DecodeExifBlock(const void*, Integer, TIOParamsVals&) { return false; }
