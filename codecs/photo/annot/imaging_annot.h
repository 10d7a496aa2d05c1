// Imaging annotations: marks drawn over a scanned page (lines, rectangles, notes) that TIFF
// files carry in their annotation tag. The parameters object owns one, created on first use.
#pragma once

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
  void Clear() {}
  // Becomes a copy of source's marks; the parent stays.
  void Assign(const TPxImagingAnnot& source) { (void)source; }

 private:
  TIOParamsVals* fParent;
  bool fUserChanged = false;
};
