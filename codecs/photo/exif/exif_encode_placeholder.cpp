// Stands in until the TIFF writer can build the block: no block, so a save keeps the EXIF
// marker the image was read with.
#include "codecs/photo/exif/exif_block.h"

std::vector<Byte> EncodeExifBlock(TIOParamsVals&, bool) { return {}; }
