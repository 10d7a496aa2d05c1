// Names moved from one place of XMP to another keep their namespaces: the declarations they
// relied on outside the moved text go with them, where the new place binds the prefix
// otherwise or not at all.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "codecs/photo/xmp/xmp_xml_scan.h"

class TXmlNamespaceCarry {
 public:
  // Target: the prefixes in scope where the text goes (see XmlScope); it must outlive this.
  explicit TXmlNamespaceCarry(const std::map<std::string_view, std::string_view>& Target) : target_(Target) {}
  // Element Index moves with everything inside it; declarations inside it travel anyway.
  void UseElement(const TXmlElements& Elements, Integer Index);
  // An attribute moves alone.
  void UseAttribute(const TXmlAttribute& Attribute);
  // " xmlns:p='uri'" for each prefix the new place must bind ("xmlns=''" for names that
  // were in no namespace where the new place has a default one).
  std::string Declarations() const;
  // True when a prefix must be bound where the new place itself uses it (Prefix).
  bool Rebinds(std::string_view Prefix) const { return carried_.count(Prefix) > 0; }

 private:
  void Use(std::string_view Prefix, const TXmlNamespace& Namespace, Integer MovedFrom);

  const std::map<std::string_view, std::string_view>& target_;
  std::map<std::string_view, std::string_view> carried_;
};
