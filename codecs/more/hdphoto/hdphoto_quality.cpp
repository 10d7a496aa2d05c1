#include "codecs/more/hdphoto/hdphoto_quality.h"

namespace {

// Quantizers of luma, the two chroma, and their high-pass bands, from quality 0 by tenths.
// The 8-bit scale reaches 1.1, as qualities above 0.8 are stretched onto it.
constexpr int kQps420[11][6] = {
    {66, 65, 70, 72, 72, 77}, {59, 58, 63, 64, 63, 68}, {52, 51, 57, 56, 56, 61}, {48, 48, 54, 51, 50, 55},
    {43, 44, 48, 46, 46, 49}, {37, 37, 42, 38, 38, 43}, {26, 28, 31, 27, 28, 31}, {16, 17, 22, 16, 17, 21},
    {10, 11, 13, 10, 10, 13}, {5, 5, 6, 5, 5, 6},         {2, 2, 3, 2, 2, 2}};
constexpr int kQps8[12][6] = {
    {67, 79, 86, 72, 90, 98}, {59, 74, 80, 64, 83, 89}, {53, 68, 75, 57, 76, 83}, {49, 64, 71, 53, 70, 77},
    {45, 60, 67, 48, 67, 74}, {40, 56, 62, 42, 59, 66}, {33, 49, 55, 35, 51, 58}, {27, 44, 49, 28, 45, 50},
    {20, 36, 42, 20, 38, 44}, {13, 27, 34, 13, 28, 34}, {7, 17, 21, 8, 17, 21},   {2, 5, 6, 2, 5, 6}};
constexpr int kQps16[11][6] = {
    {197, 203, 210, 202, 207, 213}, {174, 188, 193, 180, 189, 196}, {152, 167, 173, 156, 169, 174},
    {135, 152, 157, 137, 153, 158}, {119, 137, 141, 119, 138, 142}, {102, 120, 125, 100, 120, 124},
    {82, 98, 104, 79, 98, 103},     {60, 76, 81, 58, 76, 81},       {39, 52, 58, 36, 52, 58},
    {16, 27, 33, 14, 27, 33},       {5, 8, 9, 4, 7, 8}};

// The reference encoder's own arithmetic, in single precision, so the rounding is its own.
U8 Blend(int a, int b, float f) { return U8(0.5f + float(a) * (1.f - f) + float(b) * f); }

}  // namespace

void ApplyHdpQuality(CWMIStrCodecParam& scp, const PKPixelInfo& pixel, Double Quality, int width) {
  float q = float(Quality);
  if (q >= 1.f) {
    scp.uiDefaultQPIndex = 1;
    return;
  }
  if (q < 0.f) q = 0.f;
  // Two levels of overlap need an image two macroblocks wide.
  scp.olOverlap = q >= 0.5f || width < 32 ? OL_ONE : OL_TWO;
  scp.cfColorFormat = q >= 0.5f || pixel.uBitsPerSample > 8 ? YUV_444 : YUV_420;
  if (pixel.bdBitDepth == BD_1) {
    scp.uiDefaultQPIndex = U8(8 - 5.0f * q + 0.5f);
    return;
  }
  const bool sub = scp.cfColorFormat == YUV_420 || scp.cfColorFormat == YUV_422;
  if (q > 0.8f && pixel.bdBitDepth == BD_8 && !sub) q = 0.8f + (q - 0.8f) * 1.5f;
  const int qi = int(10.f * q);
  const float qf = 10.f * q - float(qi);
  const int(*rows)[6] = sub ? kQps420 : pixel.bdBitDepth == BD_8 ? kQps8 : kQps16;
  const int* lo = rows[qi];
  const int* hi = rows[qi + 1];
  scp.uiDefaultQPIndex = Blend(lo[0], hi[0], qf);
  scp.uiDefaultQPIndexU = Blend(lo[1], hi[1], qf);
  scp.uiDefaultQPIndexV = Blend(lo[2], hi[2], qf);
  scp.uiDefaultQPIndexYHP = Blend(lo[3], hi[3], qf);
  scp.uiDefaultQPIndexUHP = Blend(lo[4], hi[4], qf);
  scp.uiDefaultQPIndexVHP = Blend(lo[5], hi[5], qf);
}
