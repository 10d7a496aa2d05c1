// The EXIF maker note: a camera maker's own directory carried inside the EXIF block. The
// handler recognises the maker's dialect by its signature, keeps the directory as a
// little-endian copy with its out-of-line values gathered behind it, answers tag queries
// on it, and writes it back in the dialect it came in. The TIFF reader fills it and the
// TIFF writer stores it back; the parameters object owns one.
#pragma once

#include <string>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"

// What offsets in the maker note count from.
enum TPxMakerNoteBase : uint8_t {
  pxmnAbsolute,    // the start of the enclosing TIFF
  pxmnTIFFHeader,  // the maker note itself (relative)
};
// What follows the signature.
enum TPxMakerNoteHeader : uint8_t {
  pxmnNONE,       // the directory
  pxmnTIFF,       // an 8-byte TIFF header, then the directory
  pxmnIFDOFFSET,  // a 32-bit little-endian offset of the directory
};
enum TPxMakerNoteByteOrder : uint8_t {
  pxboFromEXIF,
  pxboFromTIFFHeader,
  pxboLittleEndian,
  pxboBigEndian,
};

struct TPxEXIFMakerNoteDeviceInfo {
  std::string signature;
  TPxMakerNoteBase base = pxmnAbsolute;
  TPxMakerNoteHeader headerType = pxmnNONE;
  TTIFFHeader TIFFHeader;
  TPxMakerNoteByteOrder byteOrder = pxboFromEXIF;
};

// The dialects known, in the order they are tried.
const std::vector<TPxEXIFMakerNoteDeviceInfo>& MakerNoteSignatures();

class TPxTagsHandler {
 public:
  TPxTagsHandler();
  TPxTagsHandler(const TPxTagsHandler&) = delete;
  TPxTagsHandler& operator=(const TPxTagsHandler&) = delete;

  // Frees the directory and the raw bytes and forgets the dialect.
  void Clear();
  // Becomes a copy of source's directory, raw bytes and dialect.
  void Assign(const TPxTagsHandler& source);

  // Reads Size bytes at the stream's position. Offsets of the absolute dialects count
  // from the stream's position 0, which must be the start of the enclosing TIFF.
  // LittleEndian is the EXIF block's byte order. Never fails: unreadable data leave the
  // handler empty, and a value lying outside the maker note keeps its entry with count 0.
  void ReadFromStream(TStream& Stream, Integer Size, Boolean LittleEndian);
  // Writes the maker note at the stream's position in its own dialect and byte order;
  // offsets of the absolute dialects are stream positions. Answers the bytes written, or
  // 0 (and the position put back) for a maker note of 65,001 bytes or more.
  Integer WriteToStream(TStream& Stream);
  // Reloads the directory queries from Data(); after any direct change of Data().
  void Update();

  Boolean TagExists(Word Tag) const;
  Integer TagLength(Word Tag) const;
  Integer GetInteger(Word Tag) const;
  Integer GetIntegerIndexed(Word Tag, Integer Index) const;
  Double GetRational(Word Tag, Double DefaultValue) const;
  Double GetRationalIndexed(Word Tag, Integer Index, Double DefVal) const;
  std::vector<Cardinal> GetIntegerArray(Word Tag) const;
  std::vector<Byte> GetRawData(Word Tag) const;
  // Cut at the first zero byte.
  std::string GetString(Word Tag) const;
  std::string GetMiniString(Word Tag) const;

  // The normalised directory: a 16-bit count, 12-byte little-endian entries whose
  // out-of-line values hold positions in this stream, then those values.
  TMemoryStream& Data() { return fData; }
  // The maker note's bytes as read.
  const std::vector<Byte>& UnparsedData() const { return fUnparsedData; }
  void SetUnparsedData(std::vector<Byte> data) { fUnparsedData = std::move(data); }
  Integer UnparsedDataLength() const { return Integer(fUnparsedData.size()); }
  const TPxEXIFMakerNoteDeviceInfo& MakerInfo() const { return fEXIFMakerInfo; }

 private:
  std::vector<Byte> fUnparsedData;
  TPxEXIFMakerNoteDeviceInfo fEXIFMakerInfo;
  TMemoryStream fData;
  TTIFFEnv fTIFFEnv;
};
