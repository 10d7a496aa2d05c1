// The IPTC datasets of an image, in the order they were read or added, and the standard
// buffer form they travel in (JPEG APP13, PSD resource 1028, the TIFF IPTC tag).
#pragma once

#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

// One dataset's address and size, as the parameters stream stores it (three int32).
struct TPxIPTCInfo {
  Integer RecordNumber = 0;
  Integer DataSet = 0;
  Integer DataLength = 0;
};

class TPxIPTCInfoList {
 public:
  TPxIPTCInfoList();
  ~TPxIPTCInfoList();
  TPxIPTCInfoList(const TPxIPTCInfoList&) = delete;
  TPxIPTCInfoList& operator=(const TPxIPTCInfoList&) = delete;

  Integer Count() const { return Integer(fInfo.size()); }
  // True when changed by anything but LoadFromStandardBuffer: the JPEG save then
  // rebuilds the APP13 marker from the list.
  bool UserChanged() const { return fUserChanged; }
  void SetUserChanged(bool v) { fUserChanged = v; }

  // Text values are UTF-8 here and Latin-1 in the dataset.
  Integer AddStringItem(Integer ARecordNumber, Integer ADataSet, const std::string& Value);
  Integer AddBufferItem(Integer ARecordNumber, Integer ADataSet, const void* Buffer,
                        Integer BufferLength);
  void InsertStringItem(Integer idx, Integer ARecordNumber, Integer ADataSet,
                        const std::string& Value);

  // Out-of-range indexes give "", nullptr and 0.
  std::string GetStrings(Integer idx) const;
  void SetStrings(Integer idx, const std::string& Value);
  const Byte* GetItemData(Integer idx) const;
  Integer GetItemLength(Integer idx) const;
  Integer GetRecordNumber(Integer idx) const;
  void SetRecordNumber(Integer idx, Integer Value);
  Integer GetDataSet(Integer idx) const;
  void SetDataSet(Integer idx, Integer Value);

  // First match, -1 when none.
  Integer IndexOf(Integer ARecordNumber, Integer ADataSet) const;
  void DeleteItem(Integer idx);
  void Clear();
  // nullptr leaves the list alone.
  void Assign(const TPxIPTCInfoList* Source);

  // The parameters stream form: int32 0, int32 count, per dataset three int32 (record,
  // dataset, length) and the data (little-endian). Malformed input raises EReadError and
  // leaves the list empty.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

  // The standard buffer: with WriteHeader the "Photoshop 3.0" image-resource header of an
  // APP13 segment, else the datasets bare. Every dataset with data is written in list
  // order, the record version (2:0) among them; a bare buffer of a list without one opens
  // with version 2. Empty for an empty list.
  std::vector<Byte> SaveToStandardBuffer(bool WriteHeader) const;
  // Replaces the list by the datasets found (bare, or inside a Photoshop resource block);
  // a malformed buffer ends the parse keeping what was read. True when any was read.
  bool LoadFromStandardBuffer(const void* Buffer, Integer BufferLength);

 private:
  void CheckIndex(Integer idx) const;
  void Changed() { fUserChanged = true; }

  std::vector<TPxIPTCInfo> fInfo;
  std::vector<std::vector<Byte>> fBuffer;
  bool fUserChanged = false;
};
