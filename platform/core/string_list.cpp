/*
 * Keeps the items in one vector and converts them to and from two text forms, one item per line or
 * separated by commas. An item counts as a name and value only if it holds "=". Values and
 * SetValues both find their item through IndexOfName, a linear search in which the first match
 * wins. Its -1 for a missing name can be passed straight on, because the methods that receive it
 * check the range.
 */
#include "platform/core/string_list.h"

#include <algorithm>

#include "platform/core/text.h"

Integer TStringList::Add(std::string item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TStringList::Insert(Integer index, std::string item) {
  // Without the clamp the iterator below could fall outside the vector. In a list of 4, index -3
  // inserts at the front and 10 appends.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(item));
}

void TStringList::Delete(Integer index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

Integer TStringList::IndexOf(std::string_view item) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(items_[size_t(i)], item)) return i;
  return -1;
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

std::string TStringList::Text() const {
  std::string out;
  for (const std::string& item : items_) {
    out += item;
    out += '\n';
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  size_t pos = 0;
  // An item is added for text before a break or left over at the end, so "a\n" gives one item and
  // "a\n\n" gives "a" and an empty one. The break that Text puts after the last item therefore
  // adds nothing when read back.
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      items_.emplace_back(text.substr(pos));
      break;
    }
    items_.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
}

std::string TStringList::CommaText() const {
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) out += ',';
    const std::string& item = items_[i];
    // An empty item is written as a pair of quotes, so a list of one empty item differs from an
    // empty list. Quotes inside an item are doubled: a"b becomes "a""b".
    const bool quote = item.empty() || item.find_first_of(",\" \t") != std::string::npos;
    if (!quote) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

void TStringList::SetCommaText(std::string_view text) {
  items_.clear();
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skip_blanks();
  // A blank ends an unquoted item just as a comma does, so "a b,c" gives three items.
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') item += text[i++];
    }
    items_.push_back(std::move(item));
    skip_blanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      skip_blanks();
      // A comma at the very end still announces an item: "a," gives "a" and an empty one.
      if (i == text.size()) items_.emplace_back();
    }
  }
}

std::string TStringList::Names(Integer index) const {
  if (index < 0 || index >= Count()) return {};
  const std::string& item = items_[size_t(index)];
  const size_t eq = item.find('=');
  return eq == std::string::npos ? std::string() : item.substr(0, eq);
}

std::string TStringList::ValueFromIndex(Integer index) const {
  if (index < 0 || index >= Count()) return {};
  const std::string& item = items_[size_t(index)];
  const size_t eq = item.find('=');
  return eq == std::string::npos ? std::string() : item.substr(eq + 1);
}

Integer TStringList::IndexOfName(std::string_view name) const {
  for (Integer i = 0; i < Count(); ++i) {
    const std::string& item = items_[size_t(i)];
    const size_t eq = item.find('=');
    if (eq != std::string::npos && SameText(std::string_view(item).substr(0, eq), name)) return i;
  }
  return -1;
}

// A missing name and a name with an empty value both give an empty text; IndexOfName tells them
// apart.
std::string TStringList::Values(std::string_view name) const { return ValueFromIndex(IndexOfName(name)); }

void TStringList::SetValues(std::string_view name, std::string_view value) {
  const Integer i = IndexOfName(name);
  if (value.empty()) {
    Delete(i);
    return;
  }
  std::string item = std::string(name) + "=" + std::string(value);
  if (i >= 0) items_[size_t(i)] = std::move(item);
  else items_.push_back(std::move(item));
}
