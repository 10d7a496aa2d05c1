// An ordered list of texts with the lookups the ported code makes: IndexOf and Values
// compare without regard to ASCII letter case, "Key=Value" items are read by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : items_(items) {}

  Integer Count() const { return Integer(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Index must lie in 0..Count()-1.
  const std::string& operator[](Integer index) const { return items_[size_t(index)]; }
  std::string& operator[](Integer index) { return items_[size_t(index)]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<std::string>& Items() const { return items_; }

  // Answers the index of the new item.
  Integer Add(std::string item);
  void Insert(Integer index, std::string item);  // clamped to 0..Count()
  void Delete(Integer index);                     // ignores an index out of range
  void Clear() { items_.clear(); }
  void Assign(const TStringList& other) { items_ = other.items_; }
  // -1 when absent.
  Integer IndexOf(std::string_view item) const;
  // Ascending, without regard to ASCII letter case; equal items keep their order.
  void Sort();

  // Each item followed by a line break; setting splits at CR, LF or CR LF.
  std::string Text() const;
  void SetText(std::string_view text);
  // Items separated by commas, quoted with '"' when they hold a comma, quote or blank.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // For "Key=Value" items: the part before the first "=", and the value of the first item
  // whose name matches (empty when none). Setting an empty value removes the item.
  std::string Names(Integer index) const;
  std::string ValueFromIndex(Integer index) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, std::string_view value);
  Integer IndexOfName(std::string_view name) const;

 private:
  std::vector<std::string> items_;
};
