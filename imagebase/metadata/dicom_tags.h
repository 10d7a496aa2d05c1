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
  // The same taking the value bytes themselves (the reader's buffers are not copied again).
  Integer AddTag(Word group, Word element, const std::string& dataType, std::vector<Byte>&& data,
                 std::unique_ptr<TPxDICOMTags> childs = nullptr);
  // The first tag at this level with that group and element, or -1.
  Integer IndexOf(Word group, Word element) const;
  const TPxDICOMTag* GetTag(Integer index) const;
  const TPxDICOMTag* GetTag(Word group, Word element) const { return GetTag(IndexOf(group, element)); }
  // A sequence's nested elements, or nullptr.
  TPxDICOMTags* GetTagChilds(Integer index) const;
  TPxDICOMTags* GetTagChilds(Word group, Word element) const { return GetTagChilds(IndexOf(group, element)); }
  // The value as text by its value representation; empty for a missing tag or value.
  std::string GetTagString(Integer index) const;
  std::string GetTagString(Word group, Word element) const { return GetTagString(IndexOf(group, element)); }
  // Removes the tag with its value and children; an index outside the list does nothing.
  void DeleteTag(Integer index);
  void DeleteTag(Word group, Word element) { DeleteTag(IndexOf(group, element)); }
  // The element's name in the data dictionary; empty when it is not there (or no such tag).
  std::string GetTagDescription(Integer index) const;
  std::string GetTagDescription(Word group, Word element) const;

  // Depth first from startFrom (this container when nullptr): each level's tags in order, a
  // tag's children before the next tag. Answers the container holding the first match with
  // index set to its position there, or nullptr with index -1.
  TPxDICOMTags* FindNestedTag(Word group, Word element, Integer& index, TPxDICOMTags* startFrom = nullptr);

 private:
  std::vector<std::unique_ptr<TPxDICOMTag>> fTags;
};
