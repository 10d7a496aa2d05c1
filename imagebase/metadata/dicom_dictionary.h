// The DICOM data dictionary: each element's value representation and name, read-only and
// shared by every thread.
#pragma once

#include <string>

#include "imagebase/metadata/dicom_dictionary_table.h"
#include "platform/core/types.h"

enum TPxDicomType : uint8_t {
  pxdtAE, pxdtAS, pxdtAT, pxdtCS, pxdtDA, pxdtDS, pxdtDT, pxdtFD, pxdtFL, pxdtIS, pxdtLO,
  pxdtLT, pxdtOB, pxdtOF, pxdtOW, pxdtPN, pxdtSH, pxdtSL, pxdtSQ, pxdtSS, pxdtST, pxdtTM,
  pxdtUI, pxdtUL, pxdtUS, pxdtUT, pxdtxs, pxdtOther
};

// The dictionary's row of an element, or nullptr when the element is not in it.
const TDicomDictEntry* FindDicomDictEntry(Word Group, Word Element);

// The value representation the dictionary gives an element: two characters, "xs" for an
// element the dictionary leaves to the file or does not know.
const char* DicomTableVR(Word Group, Word Element);

// The enumeration value of a two-character value representation (pxdtOther when none fits).
TPxDicomType DicomTypeOf(const char* VR);

// The element's name, empty when the dictionary does not know it.
std::string DicomTagDescription(Word Group, Word Element);
