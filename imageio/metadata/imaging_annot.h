// Imaging annotations: marks drawn over a scanned page (lines, rectangles, notes) that TIFF
// files carry in their annotation tag. The parameters object owns one, created on first use.
#pragma once

#include <vector>

#include "platform/core/types.h"

class TIOParamsVals;

class TPxImagingAnnot {
 public:
  explicit TPxImagingAnnot(TIOParamsVals* parent = nullptr) : fParent(parent) {}
  TPxImagingAnnot(const TPxImagingAnnot&) = delete;
  TPxImagingAnnot& operator=(const TPxImagingAnnot&) = delete;

  // The parameters object that owns the annotations, or nullptr.
  TIOParamsVals* Parent() const { return fParent; }
  bool UserChanged() const { return fUserChanged; }
  void SetUserChanged(bool v) { fUserChanged = v; }

  Integer ObjectsCount() const { return 0; }
  void Clear() { fRawData.clear(); }
  // Becomes a copy of source's marks; the parent stays.
  void Assign(const TPxImagingAnnot& source) { fRawData = source.fRawData; }

  // The annotation tag's bytes as a TIFF page holds them; kept as they are until the marks
  // themselves are parsed.
  void LoadFromStandardBuffer(const void* Buffer, Integer BufferLength) {
    const Byte* b = static_cast<const Byte*>(Buffer);
    fRawData.assign(b, b + (b && BufferLength > 0 ? BufferLength : 0));
  }
  const std::vector<Byte>& RawData() const { return fRawData; }

 private:
  TIOParamsVals* fParent;
  bool fUserChanged = false;
  std::vector<Byte> fRawData;
};
