// A picture as a packed device-independent bitmap: a 40-byte information header, the
// palette when there is one, then rows bottom-up, each padded to 4 bytes. Annotation marks
// embed their pictures this way.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"

// 24-bit rows; resolution in dots per inch. A picture in another format is converted.
std::vector<Byte> EncodePackedDib(const TPxBitmap& image, Integer dpi);
// Uncompressed 1-, 4-, 8-, 24- and 32-bit pictures, into 24-bit RGB. nullptr when the data
// is not such a picture or is shorter than its header says.
std::unique_ptr<TPxBitmap> DecodePackedDib(const Byte* data, size_t length);
