/*
 * Scans XML text in one pass into a flat list of elements, with byte offsets and resolved
 * namespaces. The scanner dispatches on what follows each '<'. Start tags append an element and
 * bring its declarations into scope; end tags close the innermost open element and take them out
 * again. The functions after the class query names and the finished list. Names, values and URIs
 * are views, so the scanned text must outlive the list.
 */
#include "codecs/photo/xmp/xmp_xml_scan.h"

namespace {

constexpr size_t kMaxItems = size_t(1) << 18;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsName(char c) { return IsXmlSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\''; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Call it only for a declaration: the 6 skips "xmlns:", so "xmlns:p" gives "p", and plain "xmlns"
// gives the empty prefix of the default namespace.
std::string_view DeclaredPrefix(const TXmlAttribute& attribute) {
  return attribute.Name == "xmlns" ? std::string_view() : attribute.Name.substr(6);
}

class TXmlScanner {
 public:
  explicit TXmlScanner(std::string_view text) : text_(text) {}

  // Works once per scanner, since success moves the list out.
  std::optional<TXmlElements> Scan() {
    if (text_.substr(0, kUtf8Bom.size()) == kUtf8Bom) at_ = kUtf8Bom.size();
    while (at_ < text_.size()) {
      const size_t open = text_.find('<', at_);
      // With no further '<' the check runs to the end of the text, so stray characters after the
      // root are refused too.
      if (!TextMayStandHere(at_, open == std::string_view::npos ? text_.size() : open)) return std::nullopt;
      if (open == std::string_view::npos) break;
      at_ = open;
      if (!Markup()) return std::nullopt;
    }
    if (!open_.empty() || roots_ != 1) return std::nullopt;
    return std::move(elements_);
  }

 private:
  // Outside the root only white space may stand.
  bool TextMayStandHere(size_t from, size_t to) const {
    if (!open_.empty()) return true;
    for (size_t i = from; i < to; ++i)
      if (!IsXmlSpace(text_[i])) return false;
    return true;
  }

  bool StartsWith(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

  // Moves past the next Close; false when there is none.
  bool SkipPast(std::string_view close) {
    const size_t found = text_.find(close, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + close.size();
    return true;
  }

  void SkipSpace() {
    while (at_ < text_.size() && IsXmlSpace(text_[at_])) ++at_;
  }

  std::string_view Name() {
    const size_t from = at_;
    while (at_ < text_.size() && !EndsName(text_[at_])) ++at_;
    return text_.substr(from, at_ - from);
  }

  bool Markup() {
    if (StartsWith("<?")) return SkipPast("?>");
    if (StartsWith("<!--")) return SkipPast("-->");
    if (StartsWith("<![CDATA[")) return !open_.empty() && SkipPast("]]>");
    // Must follow the comment and CDATA tests, which share this start; whatever is left, a
    // document type included, ends the scan.
    if (StartsWith("<!")) return false;
    if (StartsWith("</")) return EndTag();
    return StartTag();
  }

  bool EndTag() {
    const size_t begin = at_;
    at_ += 2;
    const std::string_view name = Name();
    SkipSpace();
    // An end tag closes only the innermost open element, so crossed tags such as "<a><b></a>" fail
    // at the name check below.
    if (open_.empty() || at_ >= text_.size() || text_[at_] != '>') return false;
    const Integer index = open_.back();
    TXmlElement& element = elements_[size_t(index)];
    if (element.Name != name) return false;
    element.EndBegin = begin;
    element.End = ++at_;
    open_.pop_back();
    LeaveScope(index);
    return true;
  }

  bool StartTag() {
    // The count rises only when no element is open, so it counts top-level elements and a second
    // one fails.
    if (open_.empty() && roots_++ > 0) return false;
    TXmlElement element;
    element.Begin = at_++;
    element.Name = Name();
    element.Parent = open_.empty() ? -1 : open_.back();
    if (element.Name.empty()) return false;
    for (;;) {
      // Taken before the white space, so that cutting Begin to End also removes the gap: in <r
      // a="1"> the attribute spans offsets 2 to 8.
      const size_t space = at_;
      SkipSpace();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '>' || StartsWith("/>")) break;
      // Attributes stand apart from the name and from one another.
      if (at_ == space || ++items_ > kMaxItems) return false;
      TXmlAttribute attribute;
      attribute.Begin = space;
      attribute.Name = Name();
      SkipSpace();
      if (attribute.Name.empty() || at_ >= text_.size() || text_[at_] != '=') return false;
      ++at_;
      SkipSpace();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
      const char quote = text_[at_++];
      // Looks for the same quote that opened the value; the other kind may stand inside it.
      const size_t close = text_.find(quote, at_);
      if (close == std::string_view::npos) return false;
      attribute.Value = text_.substr(at_, close - at_);
      if (attribute.Value.find('<') != std::string_view::npos) return false;
      at_ = close + 1;
      attribute.End = at_;
      element.Attributes.push_back(attribute);
    }
    if (++items_ > kMaxItems) return false;
    const bool empty = text_[at_] == '/';
    at_ += empty ? 2 : 1;
    element.StartEnd = at_;
    if (empty) element.EndBegin = element.End = at_;
    const Integer index = Integer(elements_.size());
    // The element has to be in the list before its scope is entered, because scopes and bindings
    // refer to it by index.
    elements_.push_back(std::move(element));
    if (!EnterScope(index)) return false;
    // An empty element has no content and no end tag, so its declarations go at once and it never
    // becomes a parent.
    if (empty) LeaveScope(index);
    else open_.push_back(index);
    return true;
  }

  // The element's declarations come into scope, then its names are resolved.
  bool EnterScope(Integer index) {
    TXmlElement& element = elements_[size_t(index)];
    // All declarations go in first, as an element may use a prefix it declares itself, wherever
    // the declaration stands among its attributes.
    for (const TXmlAttribute& a : element.Attributes)
      if (IsXmlNamespaceDeclaration(a)) scope_[DeclaredPrefix(a)].push_back({a.Value, index});
    const std::string_view prefix = XmlPrefix(element.Name);
    // A name without a prefix may stay unresolved: it is then in no namespace, with DeclaredBy
    // left at -1.
    if (!Resolve(prefix, element.Namespace) && !prefix.empty()) return false;
    for (TXmlAttribute& a : element.Attributes) {
      const std::string_view attribute_prefix = XmlPrefix(a.Name);
      if (!attribute_prefix.empty() && !IsXmlNamespaceDeclaration(a) && !Resolve(attribute_prefix, a.Namespace))
        return false;
    }
    return true;
  }

  // Mirrors EnterScope: one binding is popped for each declaration pushed, which uncovers the
  // outer binding of the same prefix.
  void LeaveScope(Integer index) {
    for (const TXmlAttribute& a : elements_[size_t(index)].Attributes)
      if (IsXmlNamespaceDeclaration(a)) {
        const auto found = scope_.find(DeclaredPrefix(a));
        found->second.pop_back();
        // Resolve takes back() unchecked, so no prefix may keep an empty list.
        if (found->second.empty()) scope_.erase(found);
      }
  }

  bool Resolve(std::string_view prefix, TXmlNamespace& resolved) const {
    if (prefix == "xml") {
      resolved = {"http://www.w3.org/XML/1998/namespace", -1};
      return true;
    }
    const auto found = scope_.find(prefix);
    if (found == scope_.end()) return false;
    resolved = found->second.back();
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
  TXmlElements elements_;
  // Indices of the elements still open, innermost last; pointers would dangle when the list grows.
  std::vector<Integer> open_;
  // For each prefix its bindings, innermost last.
  std::map<std::string_view, std::vector<TXmlNamespace>> scope_;
  int roots_ = 0;
  // Elements and attributes together, held to kMaxItems.
  size_t items_ = 0;
};

}  // namespace

std::optional<TXmlElements> ScanXml(std::string_view Text) { return TXmlScanner(Text).Scan(); }

std::string_view XmlPrefix(std::string_view Name) {
  const size_t colon = Name.find(':');
  return colon == std::string_view::npos ? std::string_view() : Name.substr(0, colon);
}

std::string_view XmlLocalName(std::string_view Name) {
  const size_t colon = Name.find(':');
  return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
}

bool IsXmlNamespaceDeclaration(const TXmlAttribute& Attribute) {
  return Attribute.Name == "xmlns" || Attribute.Name.substr(0, 6) == "xmlns:";
}

// An Index of -1 gives an empty map. A default namespace undone by xmlns="" stays in the map with
// an empty URI and hides the outer one.
std::map<std::string_view, std::string_view> XmlScope(const TXmlElements& Elements, Integer Index) {
  std::map<std::string_view, std::string_view> scope;
  // Nearer declarations win: the walk goes outwards and keeps the first met.
  for (Integer i = Index; i >= 0 && size_t(i) < Elements.size(); i = Elements[size_t(i)].Parent)
    for (const TXmlAttribute& a : Elements[size_t(i)].Attributes)
      if (IsXmlNamespaceDeclaration(a)) scope.emplace(DeclaredPrefix(a), a.Value);
  return scope;
}

bool XmlIs(const TXmlElement& Element, std::string_view Uri, std::string_view Local) {
  return XmlLocalName(Element.Name) == Local && Element.Namespace.Uri == Uri;
}

// An attribute without a prefix never matches, because a default namespace applies to elements but
// not to attributes.
bool XmlIs(const TXmlAttribute& Attribute, std::string_view Uri, std::string_view Local) {
  return !XmlPrefix(Attribute.Name).empty() && XmlLocalName(Attribute.Name) == Local && Attribute.Namespace.Uri == Uri;
}
