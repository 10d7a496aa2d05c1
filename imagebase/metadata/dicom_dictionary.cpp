/*
 * Finds a DICOM element by binary search over the sorted table, with group and element joined into
 * one 32-bit key. The description and representation lookups build on that search and replace a
 * missing row by a default.
 */
#include "imagebase/metadata/dicom_dictionary.h"

#include <cstring>

const TDicomDictEntry* FindDicomDictEntry(Word Group, Word Element) {
  const Cardinal key = (Cardinal(Group) << 16) | Element;
  size_t lo = 0, hi = kDicomDictionarySize;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const TDicomDictEntry& e = kDicomDictionary[mid];
    const Cardinal k = (Cardinal(e.Group) << 16) | e.Element;
    if (k == key) return &e;
    if (k < key) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

const char* DicomTableVR(Word Group, Word Element) {
  const TDicomDictEntry* e = FindDicomDictEntry(Group, Element);
  return e ? e->VR : "xs";
}

TPxDicomType DicomTypeOf(const char* VR) {
  // Must keep the order of TPxDicomType, two letters a name: "DA" sits at characters 8 and 9, so i
  // is 4, which is pxdtDA.
  static constexpr char kNames[] = "AEASATCSDADSDTFDFLISLOLTOBOFOWPNSHSLSQSSSTTMUIULUSUTxs";
  for (int i = 0; i <= int(pxdtxs); ++i)
    if (kNames[2 * i] == VR[0] && kNames[2 * i + 1] == VR[1]) return TPxDicomType(i);
  return pxdtOther;
}

std::string DicomTagDescription(Word Group, Word Element) {
  const TDicomDictEntry* e = FindDicomDictEntry(Group, Element);
  return e ? std::string(e->Description) : std::string();
}
