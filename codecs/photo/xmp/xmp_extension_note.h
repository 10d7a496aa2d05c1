// A JPEG's XMP too large for one segment is split into a main packet, which names the rest
// with the note xmpNote:HasExtendedXMP="<GUID>", and an extension, a whole packet of its
// own; the GUID is the MD5 of the extension, as 32 hexadecimal digits. Where a packet's
// properties and its note lie.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codecs/photo/xmp/xmp_xml_scan.h"

inline constexpr char kXmpNoteNamespace[] = "http://ns.adobe.com/xmp/note/";
inline constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The first rdf:RDF of a packet; -1 when it has none.
Integer FindXmpRdf(const TXmlElements& Elements);
// True for the rdf:Description elements right inside Rdf, which hold the properties.
bool IsXmpDescription(const TXmlElements& Elements, Integer Index, Integer Rdf);

// The note: the GUID it names, trimmed of white space, and the text it takes up (an
// attribute, or an element with the white space before it).
struct TXmpNote {
  std::string_view Guid;
  size_t Begin = 0, End = 0;
};
// Every note of the packet, in document order (a packet should have one at most).
std::vector<TXmpNote> FindExtendedXmpNotes(std::string_view Packet, const TXmlElements& Elements, Integer Rdf);

// The GUID the packet's (first) note names; "" when the packet has none (or is no packet this
// reads).
std::string ExtendedXmpGuid(std::string_view Packet);
