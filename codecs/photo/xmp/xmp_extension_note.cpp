/*
 * Finds the note that ties a main packet to its extension. The scanned elements are searched for
 * the first rdf:RDF, then for the note on or directly inside its descriptions; the positions
 * returned let other code cut the note out of the packet text.
 */
#include "codecs/photo/xmp/xmp_extension_note.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) + 1 - first);
}

}  // namespace

Integer FindXmpRdf(const TXmlElements& Elements) {
  for (Integer i = 0; i < Integer(Elements.size()); ++i)
    if (XmlIs(Elements[size_t(i)], kRdfNamespace, "RDF")) return i;
  return -1;
}

bool IsXmpDescription(const TXmlElements& Elements, Integer Index, Integer Rdf) {
  return Elements[size_t(Index)].Parent == Rdf && XmlIs(Elements[size_t(Index)], kRdfNamespace, "Description");
}

// Accepts both spellings of the property, an attribute of a description or a child element. The
// GUID of an element is a view into Packet, so the packet must outlive the result.
std::vector<TXmpNote> FindExtendedXmpNotes(std::string_view Packet, const TXmlElements& Elements, Integer Rdf) {
  std::vector<TXmpNote> notes;
  for (Integer i = Rdf + 1; i < Integer(Elements.size()); ++i) {
    const TXmlElement& element = Elements[size_t(i)];
    if (IsXmpDescription(Elements, i, Rdf)) {
      for (const TXmlAttribute& a : element.Attributes)
        if (XmlIs(a, kXmpNoteNamespace, "HasExtendedXMP")) notes.push_back({Trimmed(a.Value), a.Begin, a.End});
    } else if (element.Parent >= 0 && IsXmpDescription(Elements, element.Parent, Rdf) &&
               XmlIs(element, kXmpNoteNamespace, "HasExtendedXMP")) {
      // Taking in the white space before the element means that cutting it out leaves no blank
      // line.
      size_t begin = element.Begin;
      while (begin > 0 && kWhiteSpace.find(Packet[begin - 1]) != std::string_view::npos) --begin;
      notes.push_back({Trimmed(Packet.substr(element.StartEnd, element.EndBegin - element.StartEnd)), begin, element.End});
    }
  }
  return notes;
}

std::string ExtendedXmpGuid(std::string_view Packet) {
  const std::optional<TXmlElements> elements = ScanXml(Packet);
  if (!elements) return {};
  const Integer rdf = FindXmpRdf(*elements);
  if (rdf < 0) return {};
  const std::vector<TXmpNote> notes = FindExtendedXmpNotes(Packet, *elements, rdf);
  // Copied into a string of its own, because the notes only hold views.
  return notes.empty() ? std::string() : std::string(notes.front().Guid);
}
