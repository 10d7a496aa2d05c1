// Text marks of annotations drawn with the installed painter: the letters land inside the
// mark's bounds, in the mark's colour, over a note's background.
#include "ui/annot_text_painter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imagebase/metadata/imaging_annot.h"
#include "imagebase/metadata/imaging_annot_text.h"

namespace {

// Builds a bold mark of two text lines. The colours are left to the caller, because the two mark
// types use the colour fields differently.
std::unique_ptr<TPxImagingObject> TextMark(TPxAnnotMarkType type, TRect bounds) {
  auto o = std::make_unique<TPxImagingObject>();
  o->attrib.uType = type;
  o->attrib.lrBounds = bounds;
  o->attrib.lfFont.lfHeight = FontSizeToAnnotHeight(20);
  o->attrib.lfFont.lfWeight = 700;
  std::strcpy(o->attrib.lfFont.lfFaceName.data(), "DejaVu Sans");
  o->text = AnnotTextFromLines("Hello\nworld");
  return o;
}

// Draws one mark per case on a white page and checks each pixel: white outside the bounds, exactly
// ink or background inside. Blended edge pixels would fail, so the letters must come out without
// smoothing.
TEST(AnnotTextPainter, LettersLandInsideTheirMark) {
  InstallAnnotTextPainter();
  struct Case {
    TPxAnnotMarkType type;
    TRGB background, ink;
  };
  // Typed text gets no background colour of its own, so the white expected behind it is the page.
  for (const Case& c : {Case{annTypedText, TRGB{255, 255, 255}, TRGB{0, 0, 200}},
                        Case{annAttachANote, TRGB{150, 255, 255}, TRGB{200, 0, 0}}}) {
    SCOPED_TRACE(int(c.type));
    TPxImagingAnnot annot;
    auto mark = TextMark(c.type, TRect{20, 20, 180, 80});
    if (c.type == annAttachANote) {
      mark->attrib.rgbColor1 = TRGBA{c.background.b, c.background.g, c.background.r, 0};
      mark->attrib.rgbColor2 = TRGBA{c.ink.b, c.ink.g, c.ink.r, 0};
    } else {
      mark->attrib.rgbColor1 = TRGBA{c.ink.b, c.ink.g, c.ink.r, 0};
    }
    annot.AddObject(std::move(mark));
    TPxBitmap page(200, 100, px24RGB);
    page.Fill(clWhite);
    annot.DrawToBitmap(page, false);
    int ink = 0;
    int lower_line = 0;
    for (int y = 0; y < page.Height(); ++y) {
      const TRGB* row = reinterpret_cast<const TRGB*>(page.GetScanLine(y));
      for (int x = 0; x < page.Width(); ++x) {
        // The right and bottom bounds are exclusive: x 179 is inside, x 180 is not.
        const bool inside = x >= 20 && x < 180 && y >= 20 && y < 80;
        if (!inside) {
          EXPECT_EQ(row[x], (TRGB{255, 255, 255})) << x << "," << y;
          continue;
        }
        if (row[x] == c.ink) {
          ++ink;
          // The mark starts at y 20, so ink from 45 down is counted for the second line.
          if (y >= 45) ++lower_line;
        } else {
          EXPECT_EQ(row[x], c.background) << x << "," << y;
        }
      }
    }
    // Two lines of 20-pixel letters: both lines carry ink.
    EXPECT_GT(ink, 150);
    // A mark that shows only its first line could still pass on the total.
    EXPECT_GT(lower_line, 50);
  }
}

}  // namespace
