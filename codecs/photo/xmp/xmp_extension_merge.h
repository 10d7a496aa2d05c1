// A file that holds one XMP packet gets a JPEG's main packet and its extension as one: the
// extension's properties moved into the main packet, and the note, which would name an
// extension the file does not have, gone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Packet with every rdf:Description of Extension moved in after its own, each carrying the
// namespace declarations it relied on, and the note left out; the packet's wrapper and
// everything else stand as written. Nullopt when either is no well-formed packet with an
// rdf:RDF: the caller keeps Packet.
std::optional<std::string> MergeExtendedXmp(std::string_view Packet, std::string_view Extension);
