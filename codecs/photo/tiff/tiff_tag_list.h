// The directory of one page while the TIFF writer builds it: every entry is collected
// here while its out-of-line value goes to the stream at once, and the directory is
// written last, its entries sorted by tag. The output is always little-endian and every
// offset is an absolute position in the stream.
#pragma once

#include <string>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"

// Entries in ascending tag order.
bool CompareTiffTags(const TTIFFTAG& A, const TTIFFTAG& B);
void SortTiffTags(std::vector<TTIFFTAG>& Tags);

class TTiffTagList {
 public:
  // Writes go through Progress's checked write: a short write sets the abort flag.
  TTiffTagList(TStream& Stream, TProgressRec& Progress) : fStream(Stream), fProgress(Progress) {}

  // Inline values of count 1.
  void AddTiffTagLong(Word Tag, Cardinal Value);
  void AddTiffTagShort(Word Tag, Word Value);
  void AddTiffTagByte(Word Tag, Byte Value);
  void AddTiffTagUndefinedByte(Word Tag, Byte Value);
  // One or two values inline, more at an offset.
  void AddTiffTagShorts(Word Tag, const std::vector<Word>& Values);
  // Always at an offset.
  void AddTiffTagLongs(Word Tag, const std::vector<Cardinal>& Values);
  // At an offset, each value as the fraction that gives it back; Signed writes SRATIONAL, for
  // the tags whose type is signed, and so does a negative value, which no RATIONAL holds.
  void AddTiffTagRational(Word Tag, Double Value, bool Signed = false);
  void AddTiffTagRationals(Word Tag, const std::vector<Double>& Values, bool Signed = false);
  // ASCII with its terminating zero (inline up to 3 characters); nothing for an empty text.
  void AddTiffTagString(Word Tag, const std::string& Text);
  // BYTEs of the text's own length without terminator.
  void AddTiffTagMiniBytes(Word Tag, const std::string& Bytes);
  // UTF-8 text stored as UTF-16 BYTEs with a two-byte terminator; nothing when empty.
  void AddTiffTagWideString(Word Tag, const std::string& Text);
  // Count values of Type whose bytes (already little-endian) are given: inline when they
  // fit in 4 bytes, else at an offset.
  void AddTiffTagData(Word Tag, Word Type, Cardinal Count, const void* Data, size_t Size);
  // An entry whose value or offset is already known.
  void Add(Word Tag, Word Type, Cardinal Count, Cardinal Value);

  bool Contains(Word Tag) const;
  const std::vector<TTIFFTAG>& Tags() const { return fTags; }

  // Pads an odd stream position with one zero byte.
  void Align();
  // Writes Size bytes at the aligned position and answers that position.
  Cardinal WriteData(const void* Data, size_t Size);
  // Writes the entry count, the entries sorted by tag and NextOffset at the aligned
  // position, and answers that position.
  Cardinal WriteDirectory(Cardinal NextOffset);

  TStream& Stream() { return fStream; }
  TProgressRec& Progress() { return fProgress; }

 private:
  Cardinal Position();

  TStream& fStream;
  TProgressRec& fProgress;
  std::vector<TTIFFTAG> fTags;
};

// Directory bytes: the count, 12-byte little-endian entries in the order given, and the
// next offset.
std::vector<Byte> EncodeTiffDirectory(const std::vector<TTIFFTAG>& Tags, Cardinal NextOffset);
