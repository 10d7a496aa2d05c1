// One imaging annotation mark: its attribute record, and by kind the points of a line, the
// text of a note, or an embedded picture.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/rect.h"
#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_format.h"

// Mark kinds as the attribute record numbers them.
enum TPxAnnotMarkType : Cardinal {
  annEmbeddedImage = 1,
  annImageReference = 2,
  annStraightLine = 3,
  annFreehandLine = 4,
  annHollowRectangle = 5,
  annFilledRectangle = 6,
  annTypedText = 7,
  annTextFromFile = 8,
  annTextStamp = 9,
  annAttachANote = 10,
  annForm = 12
};

// The 8-bit-character font record a text mark carries (60 bytes in the file).
struct TPxAnnotLogFont {
  Integer lfHeight = 0;
  Integer lfWidth = 0;
  Integer lfEscapement = 0;
  Integer lfOrientation = 0;
  Integer lfWeight = 0;
  Byte lfItalic = 0;
  Byte lfUnderline = 0;
  Byte lfStrikeOut = 0;
  Byte lfCharSet = 0;
  Byte lfOutPrecision = 0;
  Byte lfClipPrecision = 0;
  Byte lfQuality = 0;
  Byte lfPitchAndFamily = 0;
  std::array<char, 32> lfFaceName{};
  bool operator==(const TPxAnnotLogFont&) const = default;
};

// A mark's attributes; colours are blue, green, red and a reserved byte.
struct OIAN_MARK_ATTRIBUTES {
  Cardinal uType = 0;
  TRect lrBounds;
  TRGBA rgbColor1;
  TRGBA rgbColor2;
  Integer bHighlighting = 0;
  Integer bTransparent = 0;
  Cardinal uLineSize = 0;
  Cardinal uReserved1 = 0;
  Cardinal uReserved2 = 0;
  TPxAnnotLogFont lfFont;
  Integer bReserved3 = 0;
  Integer Time = 0;
  Integer bVisible = 0;
  Cardinal dwReserved4 = 0;
  std::array<Integer, 10> lReserved{};
  bool operator==(const OIAN_MARK_ATTRIBUTES&) const = default;
};

// Size of the attribute record in the annotation data.
constexpr Integer kMarkAttributesSize = 164;

// Field by field, little-endian: the record's layout in the file does not depend on how
// this compiler lays out the structure.
void WriteMarkAttributes(const OIAN_MARK_ATTRIBUTES& a, Byte* out);
OIAN_MARK_ATTRIBUTES ReadMarkAttributes(const Byte* in);

// A point of a line mark, relative to the top-left corner of the mark's bounds.
struct TPxAnnotPoint {
  Integer x = 0;
  Integer y = 0;
  bool operator==(const TPxAnnotPoint&) const = default;
};

class TPxImagingObject {
 public:
  TPxImagingObject() = default;
  TPxImagingObject(const TPxImagingObject&) = delete;
  TPxImagingObject& operator=(const TPxImagingObject&) = delete;

  // A deep copy: attributes, points, text, picture and the blocks kept as read.
  std::unique_ptr<TPxImagingObject> Clone() const;

  Integer pointsLen() const { return Integer(points.size()); }

  OIAN_MARK_ATTRIBUTES attrib;
  std::vector<TPxAnnotPoint> points;
  // Lines end with CR LF as the file stores them; no terminating zero.
  std::string text;
  std::unique_ptr<TPxBitmap> image;
  // The rotation record of an embedded picture, image reference or form as read, written
  // back unchanged; empty for a new mark (a default one is written).
  std::vector<Byte> rotation;
  // The file an image reference names.
  std::string fileName;
  // An embedded picture in a form the reader does not decode, kept to be written back.
  std::vector<Byte> dib;
};
