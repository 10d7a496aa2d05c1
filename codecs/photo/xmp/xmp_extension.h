// The extension of a JPEG's XMP as its APP1 segments carry it: each segment holds the
// extension identifier, the GUID (32 hexadecimal digits, the MD5 of the whole extension),
// the extension's full length and the offset of its chunk (4 bytes each, big-endian), then
// the chunk. The JPEG reader keeps the segments in the marker list, where a JPEG save finds
// them again; formats that hold one packet take the extension merged into the main one, and
// a JPEG save splits a packet too large for one segment again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TIOParamsVals;
class TPxMarkerList;

inline constexpr char kXmpExtensionJpegIdentifier[] = "http://ns.adobe.com/xmp/extension/";  // 35 bytes with its zero
constexpr size_t kXmpExtensionGuidSize = 32;
// Identifier, GUID, full length and offset.
constexpr size_t kXmpExtensionHeaderSize = sizeof kXmpExtensionJpegIdentifier + kXmpExtensionGuidSize + 8;

// The extension Guid names, put together from the chunks of Markers' APP1 segments with that
// GUID; nullopt unless the chunks agree on its length, cover every byte of it (a chunk met
// twice must hold the same bytes) and its MD5 is Guid. Digits compare in either case.
std::optional<std::string> AssembleExtendedXmp(const TPxMarkerList& Markers, std::string_view Guid);

// Packet, too large for one XMP segment, into Markers as a main packet and its extension's
// chunks (see SplitExtendedXmp), in place of the extension segments there were: no segment
// holds more than MaxSegment bytes. False, leaving Markers alone, when it cannot be split.
bool PutExtendedXmp(TPxMarkerList& Markers, const std::string& Packet, size_t MaxSegment);

// The packet a format that holds one writes for IOParams: XMP_Info with the extension its
// JPEG carried merged in (see MergeExtendedXmp), or XMP_Info as it stands when the packet
// names no extension or the one it names is not there whole.
std::string XmpPacketWithExtension(const TIOParamsVals& IOParams);
