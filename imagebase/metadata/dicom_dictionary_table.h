// The rows of the DICOM data dictionary, generated into dicom_dictionary_table.cpp by
// scripts/make_dicom_dictionary. Lookups go through dicom_dictionary.h.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/core/types.h"

struct TDicomDictEntry {
  Word Group;
  Word Element;
  // Two letters, "xs" where the file decides (US or SS, OB or OW, the pixel data), "!!" for
  // the item and delimitation tags.
  char VR[3];
  const char* Description;
  bool IsDeprecated;
};

// Strictly ascending by group, then element: the lookup's binary search relies on it, and
// the table's own file proves it when it is compiled.
constexpr bool DicomDictionarySorted(const TDicomDictEntry* rows, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    const auto key = [](const TDicomDictEntry& e) { return (Cardinal(e.Group) << 16) | e.Element; };
    if (key(rows[i - 1]) >= key(rows[i])) return false;
  }
  return true;
}

extern const TDicomDictEntry kDicomDictionary[];
extern const size_t kDicomDictionarySize;
