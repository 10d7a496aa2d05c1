// Imaging annotations: marks drawn over a scanned page (lines, rectangles, notes, embedded
// pictures) that TIFF files carry in their annotation tag. The parameters object owns one,
// created on first use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imagebase/metadata/imaging_object.h"
#include "platform/core/types.h"

class TIOParamsVals;

// What a text mark asks to be drawn: its lines (UTF-8, separated by LF) inside Bounds.
struct TPxAnnotTextRequest {
  TRect Bounds;
  std::string Lines;
  TPxAnnotLogFont Font;  // face name, weight, italic, underline, strike-out
  Integer FontSize = 0;  // in pixels of the page
  TRGB Colour;
  bool Antialias = false;
};
using TPxAnnotTextPainter = void (*)(TPxBitmap& target, const TPxAnnotTextRequest& request);
// The image layer has no fonts: a program that shows annotations installs a painter that
// draws text. Without one a note draws its background and a text nothing.
void SetAnnotTextPainter(TPxAnnotTextPainter painter);

class TPxImagingAnnot {
 public:
  explicit TPxImagingAnnot(TIOParamsVals* parent = nullptr) : fParent(parent) {}
  ~TPxImagingAnnot() { Clear(); }
  TPxImagingAnnot(const TPxImagingAnnot&) = delete;
  TPxImagingAnnot& operator=(const TPxImagingAnnot&) = delete;

  // The parameters object that owns the annotations, or nullptr.
  TIOParamsVals* Parent() const { return fParent; }
  bool UserChanged() const { return fUserChanged; }
  void SetUserChanged(bool v) { fUserChanged = v; }

  Integer ObjectsCount() const { return Integer(fObjects.size()); }
  // nullptr for an index out of range.
  TPxImagingObject* GetObject(Integer idx);
  const TPxImagingObject* GetObject(Integer idx) const;
  // Appends a mark and answers it; the list owns it.
  TPxImagingObject& AddObject(std::unique_ptr<TPxImagingObject> object);
  void Clear() { fObjects.clear(); }
  // Becomes a deep copy of source's marks; the parent stays.
  void Assign(const TPxImagingAnnot& source);

  // Replaces the marks by those of the annotation tag's bytes; nothing for an empty buffer.
  // Damaged data (a record or block longer than what is left, a point count or text
  // length beyond its block) ends the parse: the marks completed before stay, and the
  // answer is False.
  bool LoadFromStandardBuffer(const void* Buffer, Integer BufferLength);
  // The annotation tag's bytes; empty for an empty list.
  std::vector<Byte> SaveToStandardBuffer() const;

  // Draws every mark onto the bitmap at the place its bounds give, in page pixels. A
  // bitmap in another format than 24-bit RGB is converted to it first.
  void DrawToBitmap(TPxBitmap& target, bool Antialias) const;

 private:
  TIOParamsVals* fParent;
  bool fUserChanged = false;
  std::vector<std::unique_ptr<TPxImagingObject>> fObjects;
};
