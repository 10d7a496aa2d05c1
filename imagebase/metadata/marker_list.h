// The application (APP0..APP15) and comment markers of a JPEG image, kept in file order so
// that a save writes back what a load found.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

constexpr Byte JPEG_APP0 = 0xE0;
constexpr Byte JPEG_APP1 = 0xE1;
constexpr Byte JPEG_APP2 = 0xE2;
constexpr Byte JPEG_APP13 = 0xED;
constexpr Byte JPEG_APP14 = 0xEE;
constexpr Byte JPEG_COM = 0xFE;

class TPxMarkerList {
 public:
  TPxMarkerList();
  ~TPxMarkerList();
  TPxMarkerList(const TPxMarkerList&) = delete;
  TPxMarkerList& operator=(const TPxMarkerList&) = delete;

  Integer Count() const { return Integer(fType.size()); }

  // data is the segment's payload: no FF, no marker byte, no length field. The list
  // keeps a copy. Answers the new index.
  Integer AddMarker(Byte marker, const void* data, Word datalen);
  void InsertMarker(Integer idx, const void* data, Byte marker, Word datalen);
  void SetMarker(Integer idx, Byte marker, const void* data, Word datalen);

  Byte GetMarkerType(Integer idx) const;
  Word GetMarkerLength(Integer idx) const;
  // Valid until that marker changes.
  const Byte* GetMarkerData(Integer idx) const;
  // The marker's own stream, positioned at 0.
  TMemoryStream& GetMarkerStream(Integer idx);

  // First index of that marker type, -1 when none.
  Integer IndexOf(Byte marker) const;
  void DeleteMarker(Integer idx);
  void DeleteMarkerInstances(Byte markerType);
  void Clear();
  // nullptr leaves the list alone.
  void Assign(const TPxMarkerList* Source);

  // Orders by marker type, keeping file order within a type, except that ICC profile
  // chunks go by their sequence number and the first EXIF APP1 leads the APP1 markers.
  void Sort();

  // The parameters stream form: byte 0, int32 count, per marker byte type, int32 length,
  // data (little-endian). Loading clears first; malformed input raises EReadError and
  // leaves the list empty.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

 private:
  void CheckIndex(Integer idx) const;

  std::vector<std::unique_ptr<TMemoryStream>> fData;
  std::vector<Byte> fType;
};
