// The data elements of a DICOM file as its reader found them, in file order, nested for
// sequences. The parameters object owns one and reads frame rates from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"

class TStream;

class TPxDICOMTags;

struct TPxDICOMTag {
  Word Group = 0;
  Word Element = 0;
  // The value representation; two blanks when it was not given as exactly two characters.
  char DataType[2] = {' ', ' '};
  // The value bytes followed by one zero byte, so a text value is always terminated;
  // empty when the element has no value.
  std::vector<Byte> Data;
  Integer DataLen = 0;
  std::unique_ptr<TPxDICOMTags> Childs;
};

class TPxDICOMTags {
 public:
  TPxDICOMTags() = default;
  TPxDICOMTags(const TPxDICOMTags&) = delete;
  TPxDICOMTags& operator=(const TPxDICOMTags&) = delete;

  Integer Count() const { return Integer(fTags.size()); }
  void Clear() { fTags.clear(); }
  // Deep copy of every tag, its value and its children.
  void Assign(const TPxDICOMTags& source);

  // The parameters stream form: a version byte (2), the tag count, and per tag a 20-byte
  // record (group, element, value representation, length), its value, and a byte telling
  // whether the tag's children follow in the same form. Loading appends; a version 1
  // stream has no children, version 0 is an empty container. A count, length or nesting
  // the stream cannot hold raises EReadError, keeping the tags read before.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

  // Appends a tag holding a copy of the first dataLen bytes of data (none when dataLen is
  // negative); takes the children. Answers its index.
  Integer AddTag(Word group, Word element, const std::string& dataType, const void* data,
                 Integer dataLen, std::unique_ptr<TPxDICOMTags> childs = nullptr);
  // The first tag at this level with that group and element, or -1.
  Integer IndexOf(Word group, Word element) const;
  const TPxDICOMTag* GetTag(Integer index) const;
  // The value as text by its value representation; empty for a missing tag or value.
  std::string GetTagString(Integer index) const;
  std::string GetTagString(Word group, Word element) const { return GetTagString(IndexOf(group, element)); }

 private:
  std::vector<std::unique_ptr<TPxDICOMTag>> fTags;
};
