/*
 * Matches the library's pixel formats with the container's. For reading, a table gives the formats
 * taken as stored, each with the step that unpacks its rows; a format not in it is accepted only
 * if the library can convert it to 24-bit RGB. For writing, the container's format and the wish
 * for alpha pick the library's format directly.
 */
#include "codecs/more/hdphoto/hdphoto_formats.h"

#include <cstring>
#include <iterator>

namespace {

// A GUID is 16 bytes without padding, so comparing the raw bytes is exact.
bool Same(const PKPixelFormatGUID& a, const PKPixelFormatGUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct TStoredFormat {
  const PKPixelFormatGUID* stored;
  TPxPixelFormat pf;
  THdpUnpack unpack;
  // Counted before unpacking: ten pixels of 40bppCMYKAlpha take 50 bytes here, alpha included.
  int bytes_per_pixel;
  bool alpha;
};

// Formats read as the library gives them; the rest go through its converter to 24-bit RGB.
const TStoredFormat kStoredFormats[] = {
    {&GUID_PKPixelFormatBlackWhite, px1g, THdpUnpack::kDirect, 0, false},
    {&GUID_PKPixelFormat8bppGray, px8g, THdpUnpack::kDirect, 1, false},
    {&GUID_PKPixelFormat16bppGray, px16g, THdpUnpack::kDirect, 2, false},
    {&GUID_PKPixelFormat24bppBGR, px24RGB, THdpUnpack::kDirect, 3, false},
    {&GUID_PKPixelFormat24bppRGB, px24RGB, THdpUnpack::kRgbSwap, 3, false},
    {&GUID_PKPixelFormat32bppBGR, px24RGB, THdpUnpack::kBgrx, 4, false},
    {&GUID_PKPixelFormat32bppBGRA, px24RGB, THdpUnpack::kBgra, 4, true},
    {&GUID_PKPixelFormat32bppRGBA, px24RGB, THdpUnpack::kRgba, 4, true},
    {&GUID_PKPixelFormat32bppPBGRA, px24RGB, THdpUnpack::kPbgra, 4, true},
    {&GUID_PKPixelFormat32bppPRGBA, px24RGB, THdpUnpack::kPrgba, 4, true},
    {&GUID_PKPixelFormat48bppRGB, px48RGB, THdpUnpack::kDirect, 6, false},
    {&GUID_PKPixelFormat64bppRGBA, px48RGB, THdpUnpack::kRgba64, 8, true},
    {&GUID_PKPixelFormat32bppCMYK, pxCMYK, THdpUnpack::kInvertCmyk, 4, false},
    {&GUID_PKPixelFormat64bppCMYK, pxCMYK, THdpUnpack::kCmyk64, 8, false},
    {&GUID_PKPixelFormat40bppCMYKAlpha, pxCMYK, THdpUnpack::kCmyka, 5, true},
};

}  // namespace

bool PlanHdpRead(const PKPixelFormatGUID& stored, THdpReadPlan& plan) {
  for (const TStoredFormat& f : kStoredFormats)
    if (Same(*f.stored, stored)) {
      plan = THdpReadPlan{*f.stored, false, f.pf, f.unpack, f.bytes_per_pixel, f.alpha};
      return true;
    }
  // High dynamic range, fixed point, packed and n-channel formats: the library's own tone
  // mapping to 8-bit RGB, where it has one.
  const PKPixelFormatGUID* target = nullptr;
  // The search ends at the first index the library refuses or leaves without a target; the bound
  // of 64 ends it in any case.
  for (U32 i = 0; i < 64 && !Failed(PKFormatConverter_EnumConversions(&stored, i, &target)) && target; ++i)
    if (Same(*target, GUID_PKPixelFormat24bppRGB)) {
      // The converted rows come red first, hence the swap, and carry no alpha even if the stored
      // format has it.
      plan = THdpReadPlan{GUID_PKPixelFormat24bppRGB, true, px24RGB, THdpUnpack::kRgbSwap, 3, false};
      return true;
    }
  // The plan is left untouched here.
  return false;
}

bool HdpWriteFormat(TPxPixelFormat pf, bool alpha, PKPixelFormatGUID& format) {
  switch (pf) {
    case px1g: format = GUID_PKPixelFormatBlackWhite; return true;
    case px8g: format = GUID_PKPixelFormat8bppGray; return true;
    case px16g: format = GUID_PKPixelFormat16bppGray; return true;
    // The container holds blue first, so the BGR formats are chosen. Alpha changes the choice only
    // here and for px48RGB; the other formats ignore it.
    case px24RGB: format = alpha ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR; return true;
    case px48RGB: format = alpha ? GUID_PKPixelFormat64bppRGBA : GUID_PKPixelFormat48bppRGB; return true;
    case pxCMYK: format = GUID_PKPixelFormat32bppCMYK; return true;
    default: return false;
  }
}
