/*
 * Splits a packet that is too large into a main packet and an extension. Changes are gathered as
 * edits against positions in the original text and applied in one pass: old notes and padding go
 * first, and if that is not enough the largest properties are moved until the main packet fits
 * together with its note. The extension is then built from the moved text, its digest is put into
 * the note, and both results are scanned again before they are returned.
 */
#include "codecs/photo/xmp/xmp_extension_split.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "codecs/photo/xmp/md5.h"
#include "codecs/photo/xmp/xmp_extension_note.h"
#include "codecs/photo/xmp/xmp_namespace_carry.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

// A property of a description: an attribute, or a child element with the white space
// before it.
struct TProperty {
  Integer Description;
  size_t Begin, End;
  // Points into the scanned elements, which must stay alive and unchanged as long as the property
  // is used.
  const TXmlAttribute* Attribute;  // nullptr for an element
  Integer Element;
  bool Moved = false;
  size_t Size() const { return End - Begin; }
};

// Replaces the text from Begin up to End, End excluded; equal positions make it a pure insertion.
struct TEdit {
  size_t Begin, End;
  std::string Text;
};

// The value is raw text, already escaped, so it is copied as is and only the quote is chosen:
// O'Brien goes in double quotes, other values in single ones.
std::string QuotedAttribute(std::string_view name, std::string_view raw_value) {
  const char quote = raw_value.find('\'') == std::string_view::npos ? '\'' : '"';
  return " " + std::string(name) + "=" + quote + std::string(raw_value) + quote;
}

std::string_view About(const TXmlElement& description) {
  for (const TXmlAttribute& a : description.Attributes)
    if (XmlIs(a, kRdfNamespace, "about")) return a.Value;
  return {};
}

// Lists what may be moved. A description's attributes come first, then its child elements, before
// those of the next description; the grouping by description in SplitExtendedXmp relies on this
// order.
std::vector<TProperty> Properties(std::string_view packet, const TXmlElements& elements, Integer rdf,
                                  const std::vector<TXmpNote>& notes) {
  std::vector<TProperty> found;
  std::set<size_t> note_ends;
  // A note is recognised by the position where it ends, which no other attribute or element of the
  // same kind shares.
  for (const TXmpNote& note : notes) note_ends.insert(note.End);
  const auto is_note = [&](size_t end) { return note_ends.count(end) > 0; };
  for (Integer i = rdf + 1; i < Integer(elements.size()); ++i) {
    const TXmlElement& element = elements[size_t(i)];
    if (IsXmpDescription(elements, i, rdf)) {
      for (const TXmlAttribute& a : element.Attributes) {
        const std::string_view prefix = XmlPrefix(a.Name);
        // Namespace declarations, xml: and rdf: attributes and those without a prefix belong to
        // the description itself and stay with it.
        if (prefix.empty() || prefix == "xml" || IsXmlNamespaceDeclaration(a) || a.Namespace.Uri == kRdfNamespace ||
            is_note(a.End))
          continue;
        found.push_back({i, a.Begin, a.End, &a, -1});
      }
    } else if (element.Parent >= 0 && IsXmpDescription(elements, element.Parent, rdf) && !is_note(element.End)) {
      size_t begin = element.Begin;
      while (begin > 0 && kWhiteSpace.find(packet[begin - 1]) != std::string_view::npos) --begin;
      found.push_back({element.Parent, begin, element.End, nullptr, i});
    }
  }
  return found;
}

// Positions refer to the original text, so edits may come in any order but must not overlap. On
// abcdef, replacing 1 to 3 with X and inserting Y at 4 gives aXdYef.
std::string Apply(std::string_view text, std::vector<TEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.Begin < b.Begin; });
  std::string out;
  size_t at = 0;
  for (const TEdit& edit : edits) {
    out.append(text.substr(at, edit.Begin - at)).append(edit.Text);
    at = edit.End;
  }
  return out.append(text.substr(at));
}

}  // namespace

std::optional<TXmpSplit> SplitExtendedXmp(std::string_view Packet, size_t MaxMain) {
  const std::optional<TXmlElements> scanned = ScanXml(Packet);
  if (!scanned) return std::nullopt;
  const TXmlElements& elements = *scanned;
  const Integer rdf = FindXmpRdf(elements);
  if (rdf < 0 || elements[size_t(rdf)].EndBegin == elements[size_t(rdf)].StartEnd) return std::nullopt;
  // The note is written as a new description under the packet's own rdf prefix, so an rdf:RDF
  // without one cannot be split.
  const std::string_view rdf_prefix = XmlPrefix(elements[size_t(rdf)].Name);
  if (rdf_prefix.empty()) return std::nullopt;

  std::vector<TEdit> edits;
  const std::vector<TXmpNote> old_notes = FindExtendedXmpNotes(Packet, elements, rdf);
  for (const TXmpNote& note : old_notes) edits.push_back({note.Begin, note.End, ""});
  // The padding before the closing wrapper is for editing in place; a split packet has none.
  const size_t root_end = elements.front().End;
  // The last such instruction is taken, and it must lie behind the root element, so the opening
  // wrapper is not mistaken for the closing one.
  const size_t trailer = Packet.rfind("<?xpacket");
  if (trailer != std::string_view::npos && trailer > root_end) edits.push_back({root_end, trailer, "\n"});

  std::string_view first_about;
  for (Integer i = rdf + 1; i < Integer(elements.size()); ++i)
    if (IsXmpDescription(elements, i, rdf)) {
      // The note's description repeats the rdf:about of the first one, so that both speak of the
      // same resource.
      first_about = About(elements[size_t(i)]);
      break;
    }
  const auto note_text = [&](std::string_view guid) {
    const std::string description = std::string(rdf_prefix) + ":Description";
    return "\n <" + description + QuotedAttribute(std::string(rdf_prefix) + ":about", first_about) +
           QuotedAttribute("xmlns:xmpNote", kXmpNoteNamespace) + QuotedAttribute("xmpNote:HasExtendedXMP", guid) + "/>\n";
  };

  std::vector<TProperty> properties = Properties(Packet, elements, rdf, old_notes);
  size_t main_size = Packet.size();
  // Each edit changes the size by what it cuts less what it puts in: 2000 bytes of padding
  // replaced by a newline save 1999.
  for (const TEdit& edit : edits) main_size -= edit.End - edit.Begin - edit.Text.size();
  TXmpSplit split;
  // Without its padding and earlier notes the packet may fit as it is: it names nothing.
  if (main_size <= MaxMain) {
    split.Main = Apply(Packet, std::move(edits));
    if (!ScanXml(split.Main)) return std::nullopt;
    return split;
  }
  // Thirty-two zeros stand for the GUID, which has the same length but is known only once the
  // extension exists.
  main_size += note_text(std::string(32, '0')).size();
  std::vector<TProperty*> largest;
  for (TProperty& p : properties) largest.push_back(&p);
  // Taking the largest first keeps the number of moved properties low; equal sizes stay in
  // document order. With a limit of 65000 and a size of 90000, properties of 20000 and 10000 are
  // moved and one of 500 stays.
  std::stable_sort(largest.begin(), largest.end(), [](const TProperty* a, const TProperty* b) { return a->Size() > b->Size(); });
  for (TProperty* p : largest) {
    if (main_size <= MaxMain) break;
    p->Moved = true;
    main_size -= p->Size();
    edits.push_back({p->Begin, p->End, ""});
  }
  // Even with every property moved, the remaining text and the note are too large.
  if (main_size > MaxMain) return std::nullopt;

  // Each description's moved properties (which stand together in the list) go into one
  // description of the extension.
  split.Extension = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<rdf:RDF xmlns:rdf='" + std::string(kRdfNamespace) + "'>\n";
  // The prefixes the extension's own wrapper declares; the carry starts from them when it works
  // out what a description still has to declare.
  const std::map<std::string_view, std::string_view> extension_scope = {{"x", "adobe:ns:meta/"}, {"rdf", kRdfNamespace}};
  for (size_t first = 0, next = 0; first < properties.size(); first = next) {
    const Integer d = properties[first].Description;
    TXmlNamespaceCarry carry(extension_scope);
    std::string attributes, children;
    for (next = first; next < properties.size() && properties[next].Description == d; ++next) {
      const TProperty& p = properties[next];
      if (!p.Moved) continue;
      if (p.Attribute) carry.UseAttribute(*p.Attribute);
      else carry.UseElement(elements, p.Element);
      (p.Attribute ? attributes : children).append(Packet.substr(p.Begin, p.End - p.Begin));
    }
    if (attributes.empty() && children.empty()) continue;
    // The new description is itself written with the prefix rdf, so moved text that binds this
    // prefix to something else cannot be placed in it.
    if (carry.Rebinds("rdf")) return std::nullopt;
    split.Extension += " <rdf:Description" + QuotedAttribute("rdf:about", About(elements[size_t(d)])) +
                       carry.Declarations() + attributes;
    split.Extension += children.empty() ? "/>\n" : ">" + children + "\n </rdf:Description>\n";
  }
  split.Extension += "</rdf:RDF>\n</x:xmpmeta>\n";
  // Taken over the finished extension; a byte changed after this would no longer match the GUID in
  // the note.
  split.Guid = Md5Hex(split.Extension.data(), split.Extension.size());
  edits.push_back({elements[size_t(rdf)].EndBegin, elements[size_t(rdf)].EndBegin, note_text(split.Guid)});
  split.Main = Apply(Packet, std::move(edits));
  // Checks the real text rather than the reckoned size, and that both packets still scan as XML.
  if (split.Main.size() > MaxMain || !ScanXml(split.Main) || !ScanXml(split.Extension)) return std::nullopt;
  return split;
}
