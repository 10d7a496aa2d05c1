// Extended XMP as a JPEG carries it, built for the tests of its merge: the APP1 segments of
// an extension cut into chunks, and packets with the note that names one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagebase/metadata/marker_list.h"

namespace bwtest {

// The APP1 payload of one chunk: the extension identifier, Guid, the full length and the
// chunk's offset, then the chunk.
std::vector<uint8_t> XmpExtensionSegment(const std::string& Guid, uint32_t Full, uint32_t Offset,
                                         const std::string& Chunk);
// Extension's chunks, cut before each offset of Cuts, added to Markers as APP1 segments of
// Guid, in the order of Order (indexes of the chunks; empty for their own order).
void AddXmpExtension(TPxMarkerList& Markers, const std::string& Extension, const std::string& Guid,
                     const std::vector<size_t>& Cuts, const std::vector<size_t>& Order = {});
// The APP1 payload of the main packet.
std::vector<uint8_t> XmpMainSegment(const std::string& Packet);

}  // namespace bwtest
