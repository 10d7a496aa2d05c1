/*
 * Turns a mark's attribute record into its 164 file bytes and back, and makes deep copies of
 * marks. One template walks the fields in file order through a cursor that either writes or reads
 * each field and steps forward, so the order of calls in the walk is the file layout.
 */
#include "imagebase/metadata/imaging_object.h"

#include <cstring>

#include "imagebase/metadata/tiff_byte_order.h"

namespace {

// Walks the 164 bytes in the record's field order; the same walk serves both directions so
// the two cannot drift apart.
template <bool Writing, class Ptr>
class TAttribCursor {
 public:
  // The cursor knows no end: the caller must supply kMarkAttributesSize bytes.
  explicit TAttribCursor(Ptr p) : p_(p) {}
  template <class T> void Field32(T& v) {
    if constexpr (Writing) tiff_bytes::Put32(p_, Cardinal(v), true);
    else v = T(tiff_bytes::Get32(p_, true));
    p_ += 4;
  }
  void Byte1(Byte& v) {
    if constexpr (Writing) *p_ = v;
    else v = *p_;
    p_ += 1;
  }
  void Colour(TRGBA& c) {
    Byte1(c.b), Byte1(c.g), Byte1(c.r), Byte1(c.a);
  }
  void Chars(char* s, size_t n) {
    // All 32 bytes of the face name pass through as they are, so a name read from a file may lack
    // a terminating zero.
    if constexpr (Writing) std::memcpy(p_, s, n);
    else std::memcpy(s, p_, n);
    p_ += n;
  }

 private:
  Ptr p_;
};

// The sizes add up to the record: 48 bytes up to the font, 60 for the font, 16 for the four fields
// after it and 40 for lReserved, 164 in all. Moving or adding a field shifts everything behind it.
template <class Cursor, class A>
void WalkAttributes(Cursor& c, A& a) {
  c.Field32(a.uType);
  c.Field32(a.lrBounds.Left), c.Field32(a.lrBounds.Top), c.Field32(a.lrBounds.Right), c.Field32(a.lrBounds.Bottom);
  c.Colour(a.rgbColor1);
  c.Colour(a.rgbColor2);
  c.Field32(a.bHighlighting);
  c.Field32(a.bTransparent);
  c.Field32(a.uLineSize);
  c.Field32(a.uReserved1);
  c.Field32(a.uReserved2);
  TPxAnnotLogFont& f = a.lfFont;
  c.Field32(f.lfHeight), c.Field32(f.lfWidth), c.Field32(f.lfEscapement), c.Field32(f.lfOrientation);
  c.Field32(f.lfWeight);
  c.Byte1(f.lfItalic), c.Byte1(f.lfUnderline), c.Byte1(f.lfStrikeOut), c.Byte1(f.lfCharSet);
  c.Byte1(f.lfOutPrecision), c.Byte1(f.lfClipPrecision), c.Byte1(f.lfQuality), c.Byte1(f.lfPitchAndFamily);
  c.Chars(f.lfFaceName.data(), f.lfFaceName.size());
  c.Field32(a.bReserved3);
  c.Field32(a.Time);
  c.Field32(a.bVisible);
  c.Field32(a.dwReserved4);
  for (Integer& v : a.lReserved) c.Field32(v);
}

}  // namespace

void WriteMarkAttributes(const OIAN_MARK_ATTRIBUTES& a, Byte* out) {
  // The walk takes non-const references because reading assigns through them, so writing works on
  // a copy.
  OIAN_MARK_ATTRIBUTES copy = a;
  TAttribCursor<true, Byte*> c(out);
  WalkAttributes(c, copy);
}

OIAN_MARK_ATTRIBUTES ReadMarkAttributes(const Byte* in) {
  OIAN_MARK_ATTRIBUTES a;
  TAttribCursor<false, const Byte*> c(in);
  WalkAttributes(c, a);
  return a;
}

// Copying is spelled out member by member; a new member must be added here or clones lose it.
std::unique_ptr<TPxImagingObject> TPxImagingObject::Clone() const {
  auto copy = std::make_unique<TPxImagingObject>();
  copy->attrib = attrib;
  copy->points = points;
  copy->text = text;
  if (image) copy->image = std::make_unique<TPxBitmap>(*image);
  copy->rotation = rotation;
  copy->fileName = fileName;
  copy->dib = dib;
  return copy;
}
