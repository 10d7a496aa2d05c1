/*
 * Collects the outside namespace declarations that names need once moved, and writes them as
 * attribute text. The two entry points pass each name to one filter, which compares its namespace
 * with the target scope. The map keeps the output free of repeated prefixes.
 */
#include "codecs/photo/xmp/xmp_namespace_carry.h"

void TXmlNamespaceCarry::Use(std::string_view Prefix, const TXmlNamespace& Namespace, Integer MovedFrom) {
  // List order makes this comparison work: a binding element at or after the moved one lies inside
  // it, so its declaration travels along.
  if (Prefix == "xml" || (MovedFrom >= 0 && Namespace.DeclaredBy >= MovedFrom)) return;
  const auto bound = target_.find(Prefix);
  const std::string_view there = bound == target_.end() ? std::string_view() : bound->second;
  if (there != Namespace.Uri) carried_.emplace(Prefix, Namespace.Uri);
}

void TXmlNamespaceCarry::UseElement(const TXmlElements& Elements, Integer Index) {
  const size_t end = Elements[size_t(Index)].End;
  // An element's descendants follow it, up to its end.
  for (Integer i = Index; i < Integer(Elements.size()) && Elements[size_t(i)].Begin < end; ++i) {
    const TXmlElement& element = Elements[size_t(i)];
    Use(XmlPrefix(element.Name), element.Namespace, Index);
    for (const TXmlAttribute& a : element.Attributes)
      if (!XmlPrefix(a.Name).empty() && !IsXmlNamespaceDeclaration(a)) Use(XmlPrefix(a.Name), a.Namespace, Index);
  }
}

void TXmlNamespaceCarry::UseAttribute(const TXmlAttribute& Attribute) {
  if (!XmlPrefix(Attribute.Name).empty() && !IsXmlNamespaceDeclaration(Attribute))
    Use(XmlPrefix(Attribute.Name), Attribute.Namespace, -1);
}

std::string TXmlNamespaceCarry::Declarations() const {
  std::string text;
  for (const auto& [prefix, uri] : carried_) {
    // A URI holding one kind of quote was written between the other kind, so it never holds both.
    const char quote = uri.find('\'') == std::string_view::npos ? '\'' : '"';
    text += prefix.empty() ? " xmlns=" : " xmlns:" + std::string(prefix) + "=";
    text += quote;
    text += uri;
    text += quote;
  }
  return text;
}
