/*
 * Splices an extension's properties into the main packet as text. Both packets are scanned for
 * element positions, the content of the extension's rdf:RDF is copied with the needed namespace
 * declarations added to its direct children, and the result is inserted before the end of the main
 * rdf:RDF while the notes are cut out.
 */
#include "codecs/photo/xmp/xmp_extension_merge.h"

#include "codecs/photo/xmp/xmp_extension_note.h"
#include "codecs/photo/xmp/xmp_namespace_carry.h"

std::optional<std::string> MergeExtendedXmp(std::string_view Packet, std::string_view Extension) {
  const std::optional<TXmlElements> main = ScanXml(Packet), ext = ScanXml(Extension);
  if (!main || !ext) return std::nullopt;
  const Integer main_rdf = FindXmpRdf(*main), ext_rdf = FindXmpRdf(*ext);
  if (main_rdf < 0 || ext_rdf < 0 || (*main)[size_t(main_rdf)].EndBegin == (*main)[size_t(main_rdf)].StartEnd)
    return std::nullopt;
  const auto main_scope = XmlScope(*main, main_rdf);
  const TXmlElement& from = (*ext)[size_t(ext_rdf)];

  // The extension's rdf:RDF content, each of its children with the declarations it needs.
  std::string moved;
  size_t copied = from.StartEnd;
  for (Integer i = ext_rdf + 1; i < Integer(ext->size()) && (*ext)[size_t(i)].Begin < from.EndBegin; ++i) {
    const TXmlElement& child = (*ext)[size_t(i)];
    // Deeper elements need no step of their own: their text is copied along with the child that
    // holds them.
    if (child.Parent != ext_rdf) continue;
    TXmlNamespaceCarry carry(main_scope);
    carry.UseElement(*ext, i);
    // Declarations go right behind the tag's name: a child at 100 named rdf:Description, 15
    // characters, gets them at 116.
    const size_t after_name = child.Begin + 1 + child.Name.size();
    moved.append(Extension.substr(copied, after_name - copied)).append(carry.Declarations());
    copied = after_name;
  }
  moved.append(Extension.substr(copied, from.EndBegin - copied));

  // The notes lie inside rdf:RDF, before its end where the extension goes.
  const size_t insert_at = (*main)[size_t(main_rdf)].EndBegin;
  std::string merged;
  size_t at = 0;
  for (const TXmpNote& note : FindExtendedXmpNotes(Packet, *main, main_rdf)) {
    merged.append(Packet.substr(at, note.Begin - at));
    at = note.End;
  }
  merged.append(Packet.substr(at, insert_at - at)).append(moved).append(Packet.substr(insert_at));
  // A last scan makes sure the spliced text is still well-formed.
  if (!ScanXml(merged)) return std::nullopt;
  return merged;
}
