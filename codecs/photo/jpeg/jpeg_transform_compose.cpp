#include "codecs/photo/jpeg/jpeg_transform_compose.h"

#include <array>

#include "codecs/photo/jpeg/jpeg_transform.h"

namespace {

// Where a transform takes the corner (x, y) of a picture centred on the origin, with y
// pointing down as rows do: x' = xx * x + xy * y, y' = yx * x + yy * y.
struct TLinear {
  int xx, xy, yx, yy;
  constexpr bool operator==(const TLinear&) const = default;
};

constexpr TLinear Compose(const TLinear& first, const TLinear& then) {
  return {then.xx * first.xx + then.xy * first.yx, then.xx * first.xy + then.xy * first.yy,
          then.yx * first.xx + then.yy * first.yx, then.yx * first.xy + then.yy * first.yy};
}

struct TCode {
  Integer Code;
  TLinear Move;
};

constexpr std::array<TCode, 8> kCodes = {{
    {jtKeep, {1, 0, 0, 1}},
    {jtFlipHorizontal, {-1, 0, 0, 1}},
    {jtFlipVertical, {1, 0, 0, -1}},
    {jtTranspose, {0, 1, 1, 0}},
    {jtTransverse, {0, -1, -1, 0}},
    {jtRotate90, {0, -1, 1, 0}},  // the top edge goes to the right
    {jtRotate180, {-1, 0, 0, -1}},
    {jtRotate270, {0, 1, -1, 0}},
}};

constexpr TLinear MoveOf(Integer code) {
  for (const TCode& c : kCodes)
    if (c.Code == code) return c.Move;
  return kCodes[0].Move;
}

constexpr Integer CodeOf(const TLinear& move) {
  for (const TCode& c : kCodes)
    if (c.Move == move) return c.Code;
  return jtKeep;  // never: the eight are closed under composition
}

// An orientation names how the stored rows lie; the transform undoing it is what a viewer
// does to show the picture.
constexpr std::array<Integer, 9> kUpright = {jtKeep,      jtKeep,     jtFlipHorizontal, jtRotate180, jtFlipVertical,
                                             jtTranspose, jtRotate90, jtTransverse,     jtRotate270};

}  // namespace

Integer JpegTransformOfOrientation(Integer Orientation) {
  return Orientation >= 1 && Orientation <= 8 ? kUpright[size_t(Orientation)] : jtKeep;
}

Integer ComposeJpegTransforms(Integer First, Integer Then) { return CodeOf(Compose(MoveOf(First), MoveOf(Then))); }
