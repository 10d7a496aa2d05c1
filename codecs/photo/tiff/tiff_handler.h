// An in-memory TIFF editor: every page of a TIFF with all its values and all its strip or
// tile data, listed, read, changed, copied and deleted tag by tag and page by page, and
// written again whole or one page at a time. Values stay in the file's byte order; the
// editor converts numbers as it reads and writes them.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "platform/core/stream.h"

class TPxImageIO;

// A tag value as the editor hands it out: nothing, an integer, a float or a text.
using TPxTagValue = std::variant<std::monostate, Int64, Double, std::string>;

// One directory entry. Count x type size up to 4 bytes: the value itself, in file byte
// order. Larger values: their bytes (file order). Sub-directory tags (EXIF, GPS,
// interoperability) hold their directory; strip and tile offset tags hold one data block
// per element.
struct TPxTIFFEntry {
  Word Tag = 0;
  Word Type = 0;
  Cardinal Count = 0;
  Byte Value[4] = {};
  std::vector<Byte> Data;
  bool IsSubDirectory = false;
  std::vector<TPxTIFFEntry> SubDirectory;
  std::vector<std::vector<Byte>> Blocks;
};
using TPxTIFFDirectory = std::vector<TPxTIFFEntry>;

class TPxTIFFHandler {
 public:
  TPxTIFFHandler() = default;
  explicit TPxTIFFHandler(const std::string& FileName);
  explicit TPxTIFFHandler(TStream& Stream);
  TPxTIFFHandler(const TPxTIFFHandler&) = delete;
  TPxTIFFHandler& operator=(const TPxTIFFHandler&) = delete;

  // Both drop what the handler held first. False for a missing file, or data that do
  // not start with "II" or "MM". Stream and file errors raise.
  Boolean ReadFile(const std::string& FileName);
  Boolean ReadStream(TStream& Stream);
  // The pages of another TIFF inserted before page pageIndex (appended when pageIndex is
  // the page count or beyond). An empty handler takes over the data's byte order and
  // version; pages of the other byte order are refused (False), since their strips
  // cannot be turned round.
  Boolean InsertTIFFStream(TStream& Stream, Integer pageIndex);
  Boolean InsertTIFFFile(const std::string& FileName, Integer pageIndex);
  // Any image the I/O object can read (found by content) saved as a TIFF page and
  // inserted; JPEG sources are stored with JPEG compression.
  Boolean InsertPageAsFile(const std::string& FileName, Integer pageIndex);
  Boolean InsertPageAsStream(TStream& Stream, Integer pageIndex);
  // The I/O object's current image as a page.
  Boolean InsertPageAsImage(TPxImageIO& Viewer, Integer pageIndex);

  // All pages when page is negative or not a page, else that page alone.
  void WriteFile(const std::string& FileName, Integer page = -1);
  void WriteStream(TStream& Stream, Integer page = -1);
  void FreeData();

  Boolean LittleEndian() const { return !fBigEndian; }
  Word Version() const { return fVersion; }

  Integer GetPagesCount() const { return Integer(fPages.size()); }
  Integer GetTagsCount(Integer pageIndex) const;
  Integer GetTagCode(Integer pageIndex, Integer tagIndex) const;
  TPxTagType GetTagType(Integer pageIndex, Integer tagIndex) const;
  Integer GetTagLength(Integer pageIndex, Integer tagIndex) const;
  Integer GetTagLengthInBytes(Integer pageIndex, Integer tagIndex) const;
  Integer FindTag(Integer pageIndex, Integer tagCode) const;

  Int64 GetInteger(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const;
  std::string GetString(Integer pageIndex, Integer tagIndex) const;
  Double GetFloat(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const;
  TPxTagValue GetValue(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const;
  // Element arrayIndex of the value in file byte order; nullptr when there is none.
  const Byte* GetValueRAW(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const;

  // Replace the tag: one value (a text for ASCII, Trunc(v x 10000)/10000 for rationals).
  void SetValue(Integer pageIndex, Integer tagCode, TPxTagType tagType, const TPxTagValue& value);
  // dataNum values whose bytes, in the handler's byte order, are copied from buffer.
  void SetValueRAW(Integer pageIndex, Integer tagCode, TPxTagType tagType, Integer dataNum, const void* buffer);
  void DeleteTag(Integer pageIndex, Integer tagIndex);
  // Ignored for sub-directory and strip offset tags.
  void ChangeTagCode(Integer pageIndex, Integer tagIndex, Integer newCode);
  // Nothing when srcTagIndex is negative, either page is missing or the byte orders differ.
  void CopyTag(Integer srcPageIndex, Integer srcTagIndex, const TPxTIFFHandler& source, Integer dstPageIndex);
  void SaveTagToFile(Integer pageIndex, Integer tagIndex, const std::string& fileName) const;
  std::string GetTagDescription(Integer pageIndex, Integer tagIndex) const;

  void DeletePage(Integer pageIndex);
  void ExchangePage(Integer Index1, Integer Index2);
  void MovePage(Integer CurIndex, Integer NewIndex);
  // A new empty page before pageIndex (at the end when pageIndex is not a page); answers
  // its index.
  Integer InsertPage(Integer pageIndex);
  // A new page holding copies of every tag of the source page; -1 when there is none.
  Integer InsertPage(Integer pageIndex, const TPxTIFFHandler& sourceHandler, Integer sourcePage);

  // The entries of a page, for tests and for the tools that walk them.
  const TPxTIFFDirectory* Page(Integer pageIndex) const;

 private:
  const TPxTIFFEntry* Entry(Integer pageIndex, Integer tagIndex) const;
  TPxTIFFEntry* Entry(Integer pageIndex, Integer tagIndex);
  // The value's bytes: the inline field or the out-of-line data.
  const Byte* ValueBytes(const TPxTIFFEntry& e) const;

  bool fBigEndian = false;
  Word fVersion = 42;
  std::vector<TPxTIFFDirectory> fPages;
};

// The name of a TIFF tag code; "Unknown" for codes not listed.
std::string TiffTagName(Integer Code);
