// The EXIF maker note: a camera maker's own directory carried inside the EXIF block. The
// TIFF reader fills it and the TIFF writer stores it back; the parameters object owns one.
#pragma once

#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

class TPxTagsHandler {
 public:
  TPxTagsHandler() = default;
  TPxTagsHandler(const TPxTagsHandler&) = delete;
  TPxTagsHandler& operator=(const TPxTagsHandler&) = delete;

  // Frees the directory and the raw bytes.
  void Clear();
  // Becomes a copy of source's directory and raw bytes.
  void Assign(const TPxTagsHandler& source);

  // The normalised directory.
  TMemoryStream& Data() { return fData; }
  // The maker note's bytes as read.
  const std::vector<Byte>& UnparsedData() const { return fUnparsedData; }
  void SetUnparsedData(std::vector<Byte> data) { fUnparsedData = std::move(data); }
  Integer UnparsedDataLength() const { return Integer(fUnparsedData.size()); }

 private:
  std::vector<Byte> fUnparsedData;
  TMemoryStream fData;
};
