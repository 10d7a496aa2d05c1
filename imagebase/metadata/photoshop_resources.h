// The image resources of a "Photoshop 3.0" APP13 payload: "8BIM", a 2-byte identifier, a
// Pascal name padded to an even size, a 4-byte data size, the data padded to an even size.
// The IPTC datasets are one of them (0x0404); the others (print settings, resolution,
// clipping paths, ...) belong to the file and must survive an IPTC rewrite.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/types.h"

// Whether an APP13 payload is a Photoshop resource block.
bool IsPhotoshopPayload(const Byte* payload, size_t length);

// The payload with its IPTC resource replaced by the one in NewIptc (a standard buffer with
// the Photoshop header, or empty for none). The new resource takes the old one's place, or
// follows the others when there was none; the other resources keep their order and bytes.
// Empty when no resource is left. False for a resource block that does not parse to its end:
// what is past the damage cannot be carried over safely.
bool ReplaceIptcResource(const Byte* payload, size_t length, const std::vector<Byte>& NewIptc,
                         std::vector<Byte>& result);
