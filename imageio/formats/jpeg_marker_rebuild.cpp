#include "imageio/formats/jpeg_marker_rebuild.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/xmp/xmp_block.h"
#include "codecs/photo/xmp/xmp_extension.h"
#include "imagebase/params/params.h"

namespace {

// What one marker segment can carry after its two length bytes.
constexpr size_t kMaxMarkerData = 65533;

constexpr Byte kResolutionBlock[6] = {'8', 'B', 'I', 'M', 0x03, 0xED};

uint32_t GetBE(const Byte* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

void PutBE(Byte* p, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = Byte(v);
}

// The first marker of that type whose data passes test, -1 when none.
template <class Test>
Integer FindMarker(const TPxMarkerList& list, Byte type, Test test) {
  for (Integer i = 0; i < list.Count(); ++i)
    if (list.GetMarkerType(i) == type && test(list.GetMarkerData(i), Integer(list.GetMarkerLength(i)))) return i;
  return -1;
}

void RebuildIptc(TIOParamsVals& Params) {
  TPxMarkerList& list = Params.JPEG_MarkerList();
  const TPxIPTCInfoList& iptc = Params.IPTC_Info();
  if (!iptc.UserChanged() && !(iptc.Count() > 0 && list.Count() == 0)) return;
  const std::vector<Byte> buffer = iptc.SaveToStandardBuffer(true);
  const Integer app13 = list.IndexOf(JPEG_APP13);
  if (buffer.empty()) {
    if (app13 >= 0) list.DeleteMarker(app13);
    return;
  }
  // Datasets that do not fit one segment would be cut: the marker read stays.
  if (buffer.size() > kMaxMarkerData) return;
  if (app13 >= 0) list.SetMarker(app13, JPEG_APP13, buffer.data(), Word(buffer.size()));
  else list.AddMarker(JPEG_APP13, buffer.data(), Word(buffer.size()));
}

void RebuildExif(TIOParamsVals& Params) {
  if (!Params.EXIF_HasEXIFData()) return;
  const std::vector<Byte> block = EncodeExifBlock(Params, true);
  // No block (or one too long for a segment) leaves the EXIF marker read with the image.
  if (block.empty() || block.size() > kMaxMarkerData) return;
  TPxMarkerList& list = Params.JPEG_MarkerList();
  const Integer old = FindMarker(list, JPEG_APP1, [](const Byte* d, Integer n) { return IsExifBlock(d, n); });
  if (old >= 0) list.DeleteMarker(old);
  list.AddMarker(JPEG_APP1, block.data(), Word(block.size()));
}

void RebuildXmp(TIOParamsVals& Params) {
  TPxMarkerList& list = Params.JPEG_MarkerList();
  const Integer old =
      FindMarker(list, JPEG_APP1, [](const Byte* d, Integer n) { return IsXmpBlock(d, n) != nullptr; });
  if (old >= 0) list.DeleteMarker(old);
  if (Params.XMP_Info().empty()) return;
  const std::vector<Byte> block = EncodeXmpBlock(Params);
  if (block.size() <= kMaxMarkerData) {
    list.AddMarker(JPEG_APP1, block.data(), Word(block.size()));
    return;
  }
  // Too large for one segment (a TIFF's packet, or a JPEG's grown by an edit): a main packet
  // and an extension, which takes in the extension the packet named, if any.
  PutExtendedXmp(list, XmpPacketWithExtension(Params), kMaxMarkerData);
}

}  // namespace

void PatchJpegResolutionMarker(TIOParamsVals& Params) {
  TPxMarkerList& list = Params.JPEG_MarkerList();
  const Integer app13 = list.IndexOf(JPEG_APP13);
  if (app13 < 0) return;
  const size_t n = list.GetMarkerLength(app13);
  std::vector<Byte> data(list.GetMarkerData(app13), list.GetMarkerData(app13) + n);
  const auto found = std::search(data.begin(), data.end(), std::begin(kResolutionBlock), std::end(kResolutionBlock));
  if (found == data.end()) return;
  // The block's name (a counted string) and size; every part must lie inside the marker.
  size_t at = size_t(found - data.begin()) + sizeof kResolutionBlock;
  if (at + 2 > n) return;
  at += 2 + GetBE(&data[at], 2);
  if (at + 4 > n) return;
  const uint32_t size = GetBE(&data[at], 4);
  at += 4;
  if (size < 16 || at + 16 > n) return;
  Byte* p = &data[at];
  // Fixed-point 16.16 resolutions, each followed by its unit and width unit (1: per inch).
  PutBE(p, uint32_t(Params.DpiX()) << 16, 4);
  PutBE(p + 4, 1, 2);
  PutBE(p + 6, 1, 2);
  PutBE(p + 8, uint32_t(Params.DpiY()) << 16, 4);
  PutBE(p + 12, 1, 2);
  PutBE(p + 14, 1, 2);
  list.SetMarker(app13, JPEG_APP13, data.data(), Word(n));
}

void RebuildJpegMarkers(TIOParamsVals& Params) {
  PatchJpegResolutionMarker(Params);
  RebuildIptc(Params);
  RebuildExif(Params);
  RebuildXmp(Params);
}
