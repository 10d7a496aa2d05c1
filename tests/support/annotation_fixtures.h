// Annotation data built byte by byte, the way a scanning program lays it out: no tool in
// Debian writes these marks, so the tests make their own. The builder shares no code with
// the reader or the writer it checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace annotfix {

struct Mark {
  uint32_t type = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint8_t colour1[3] = {0, 0, 0};  // blue, green, red
  uint8_t colour2[3] = {0, 0, 0};
  bool highlighting = false;
  uint32_t line_size = 1;
  int32_t font_height = 0;
  std::string face;
  std::vector<std::pair<int32_t, int32_t>> points;
  // 8-bit text as the file holds it (lines end with CR LF).
  std::string text;
  uint32_t text_scale = 7500;
  // An embedded picture: width x height, 24-bit, pixel (x, y) of colour picture_colour.
  int picture_width = 0, picture_height = 0;
  uint8_t picture_colour[3] = {0, 0, 0};
  // An image reference's file name (8-bit), and whether the mark has a rotation record.
  std::string file_name;
  bool rotation = false;
};

// One mark of every kind, each with its blocks, inside a page of 200 x 160 pixels.
std::vector<Mark> EveryKind();
// The bytes of the annotation tag holding the marks.
std::vector<uint8_t> Build(const std::vector<Mark>& marks);

}  // namespace annotfix
