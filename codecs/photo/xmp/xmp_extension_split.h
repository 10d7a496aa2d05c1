// The other way: a packet too large for a JPEG segment is written as a main packet that fits
// and an extension holding its largest properties, which the main one names by their MD5.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct TXmpSplit {
  std::string Main;       // the packet with its wrapper, its padding cut, naming the extension
  std::string Extension;  // x:xmpmeta with the moved properties; "" when none had to move
  std::string Guid;       // the extension's MD5; "" without one
};

// Packet's properties (attributes and child elements of its rdf:Descriptions), the largest
// first, moved into the extension until the main packet holds no more than MaxMain bytes;
// each moved property keeps the rdf:about of its description and the namespace declarations
// it relied on. A note naming an earlier extension goes. Nullopt when Packet is no
// well-formed packet with an rdf:RDF, or no main packet small enough can be made.
std::optional<TXmpSplit> SplitExtendedXmp(std::string_view Packet, size_t MaxMain);
