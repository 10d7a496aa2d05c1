// Where the elements of a serialised XMP packet lie. Packets are a small, plain kind of XML
// (elements, attributes, text, comments, processing instructions, CDATA; no document type),
// and moving properties from one packet into another only needs to know where each element
// and attribute starts and ends and which namespace each name is in: no tree is built, and
// text is never unescaped, so what is copied stays byte for byte as it was written.
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

// A name's namespace and the element whose declaration bound its prefix (-1 for names
// without a prefix outside any default namespace, and for the predefined "xml" prefix).
struct TXmlNamespace {
  std::string_view Uri;
  Integer DeclaredBy = -1;
};

struct TXmlAttribute {
  std::string_view Name;   // as written, "xmpNote:HasExtendedXMP"
  std::string_view Value;  // between its quotes, entities left as written
  TXmlNamespace Namespace;  // none for names without a prefix and for declarations
  size_t Begin = 0;        // the white space before the name
  size_t End = 0;          // after the closing quote
};

struct TXmlElement {
  std::string_view Name;
  TXmlNamespace Namespace;
  std::vector<TXmlAttribute> Attributes;
  Integer Parent = -1;  // index in the list; -1 for the root
  size_t Begin = 0;     // the start tag's '<'
  size_t StartEnd = 0;  // after the start tag's '>'
  size_t EndBegin = 0;  // the end tag's '<'; StartEnd for an element written "<name/>"
  size_t End = 0;       // after the end tag's '>'; StartEnd for an element written "<name/>"
};

using TXmlElements = std::vector<TXmlElement>;

// Every element of Text in document order (an element's descendants follow it), or nullopt
// when Text is not well-formed: a tag, comment or section left open, end tags that do not
// match, other than one root element, text outside it, a document type declaration, a
// prefix never declared; also beyond 262,144 elements and attributes, which no packet of a
// photo comes near (a long edit history holds a few thousand).
std::optional<TXmlElements> ScanXml(std::string_view Text);

std::string_view XmlPrefix(std::string_view Name);     // "" for a name without one
std::string_view XmlLocalName(std::string_view Name);  // the name after its prefix
// True for the attributes that declare namespaces, "xmlns" and "xmlns:p".
bool IsXmlNamespaceDeclaration(const TXmlAttribute& Attribute);
// The prefixes in scope at element Index, each with its namespace ("" for the default).
std::map<std::string_view, std::string_view> XmlScope(const TXmlElements& Elements, Integer Index);
// True when the element or attribute is Local in namespace Uri.
bool XmlIs(const TXmlElement& Element, std::string_view Uri, std::string_view Local);
bool XmlIs(const TXmlAttribute& Attribute, std::string_view Uri, std::string_view Local);
