// The XMP packet of a JPEG file: an APP1 segment whose payload is the XMP namespace
// identifier, a zero byte, then the packet, kept byte for byte in XMP_Info.
#pragma once

#include <vector>

#include "platform/core/types.h"

class TIOParamsVals;

inline constexpr char kXmpJpegIdentifier[] = "http://ns.adobe.com/xap/1.0/";  // 29 bytes with its zero
constexpr size_t kXmpJpegHeaderSize = sizeof kXmpJpegIdentifier;

// The packet's first byte when the payload is an XMP block (at least 30 bytes, the
// identifier's first 24 characters, a zero byte inside the payload); else nullptr.
const Byte* IsXmpBlock(const void* Data, Integer Length);
// XMP_Info := the packet; False, leaving it alone, when the payload is not XMP.
bool DecodeXmpBlock(const void* Data, Integer Length, TIOParamsVals& IOParams);
// The APP1 payload for XMP_Info: the identifier with its zero byte, then the packet (the
// identifier alone when XMP_Info is empty; the caller decides whether to write it).
std::vector<Byte> EncodeXmpBlock(const TIOParamsVals& IOParams);
