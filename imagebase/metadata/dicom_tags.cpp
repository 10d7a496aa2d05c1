/*
 * Keeps an ordered tree of DICOM elements: each tag owns its value bytes and, for a sequence, a
 * nested container of the same class. Tags enter through AddTag, which sets up the terminator that
 * the text reading in GetTagString depends on. Lookups by group and element go through IndexOf,
 * and its -1 for a missing tag is accepted by the methods that take an index.
 */
#include "imagebase/metadata/dicom_tags.h"

#include <cstring>

#include "imagebase/metadata/dicom_dictionary.h"
#include "platform/core/text.h"

namespace {

// Copies the first bytes in the machine's own byte order; memcpy avoids an unaligned read. A value
// shorter than T gives zero, so a one-byte "US" value reads as "0".
template <class T>
T FirstValue(const TPxDICOMTag& tag) {
  T v{};
  if (tag.DataLen >= Integer(sizeof(T))) std::memcpy(&v, tag.Data.data(), sizeof(T));
  return v;
}

bool TypeIs(const TPxDICOMTag& tag, const char* vr) {
  return tag.DataType[0] == vr[0] && tag.DataType[1] == vr[1];
}

}  // namespace

void TPxDICOMTags::Assign(const TPxDICOMTags& source) {
  if (&source == this) return;
  fTags.clear();
  fTags.reserve(source.fTags.size());
  for (const auto& src : source.fTags) {
    auto tag = std::make_unique<TPxDICOMTag>();
    tag->Group = src->Group;
    tag->Element = src->Element;
    tag->DataType[0] = src->DataType[0];
    tag->DataType[1] = src->DataType[1];
    tag->Data = src->Data;
    tag->DataLen = src->DataLen;
    if (src->Childs) {
      tag->Childs = std::make_unique<TPxDICOMTags>();
      // Recursion gives the copy its own children at every depth, so neither tree depends on the
      // other afterwards.
      tag->Childs->Assign(*src->Childs);
    }
    fTags.push_back(std::move(tag));
  }
}

Integer TPxDICOMTags::AddTag(Word group, Word element, const std::string& dataType,
                             const void* data, Integer dataLen,
                             std::unique_ptr<TPxDICOMTags> childs) {
  std::vector<Byte> bytes;
  // A positive length with null data also ends up as a tag without a value.
  if (dataLen > 0 && data) bytes.assign(static_cast<const Byte*>(data), static_cast<const Byte*>(data) + dataLen);
  return AddTag(group, element, dataType, std::move(bytes), std::move(childs));
}

Integer TPxDICOMTags::AddTag(Word group, Word element, const std::string& dataType, std::vector<Byte>&& data,
                             std::unique_ptr<TPxDICOMTags> childs) {
  auto tag = std::make_unique<TPxDICOMTag>();
  tag->Group = group;
  tag->Element = element;
  if (dataType.size() == 2) {
    tag->DataType[0] = dataType[0];
    tag->DataType[1] = dataType[1];
  }
  if (!data.empty()) {
    // The length is taken before the zero byte is appended, so DataLen leaves the terminator out:
    // the value "AB" has DataLen 2 and three bytes in Data.
    tag->DataLen = Integer(data.size());
    tag->Data = std::move(data);
    tag->Data.push_back(0);
  }
  tag->Childs = std::move(childs);
  fTags.push_back(std::move(tag));
  return Integer(fTags.size()) - 1;
}

Integer TPxDICOMTags::IndexOf(Word group, Word element) const {
  for (size_t i = 0; i < fTags.size(); ++i)
    if (fTags[i]->Group == group && fTags[i]->Element == element) return Integer(i);
  return -1;
}

const TPxDICOMTag* TPxDICOMTags::GetTag(Integer index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // Tags are held by pointer, so this address stays good while other tags are added, until the tag
  // itself is removed.
  return fTags[size_t(index)].get();
}

TPxDICOMTags* TPxDICOMTags::GetTagChilds(Integer index) const {
  const TPxDICOMTag* tag = GetTag(index);
  return tag ? tag->Childs.get() : nullptr;
}

std::string TPxDICOMTags::GetTagString(Integer index) const {
  const TPxDICOMTag* tag = GetTag(index);
  if (!tag || tag->DataLen <= 0) return {};
  // Numbers are read only from values that hold them whole. An element left as "xs" (US or
  // SS in a file without explicit representations) is mostly a 2-byte value: read as a
  // 32-bit number it would take the bytes after it.
  if (TypeIs(*tag, "FL")) return FloatToStrF(FirstValue<float>(*tag), 6);
  // A two-byte value 01 00 gives "1" on a little-endian machine; from four bytes on, "xs" is read
  // as a signed 32-bit number below.
  if (TypeIs(*tag, "xs") && tag->DataLen < 4) return IntToStr(FirstValue<uint16_t>(*tag));
  if (TypeIs(*tag, "SL") || TypeIs(*tag, "AT") || TypeIs(*tag, "xs"))
    return IntToStr(FirstValue<int32_t>(*tag));
  if (TypeIs(*tag, "SS")) return IntToStr(FirstValue<int16_t>(*tag));
  if (TypeIs(*tag, "UL")) return IntToStr(FirstValue<uint32_t>(*tag));
  if (TypeIs(*tag, "US")) return IntToStr(FirstValue<uint16_t>(*tag));
  // Text up to its first zero byte; the stored terminator bounds it.
  return std::string(reinterpret_cast<const char*>(tag->Data.data()));
}

void TPxDICOMTags::DeleteTag(Integer index) {
  if (index < 0 || index >= Count()) return;
  // Later tags move down by one, so indexes obtained before the call may no longer fit.
  fTags.erase(fTags.begin() + index);
}

std::string TPxDICOMTags::GetTagDescription(Integer index) const {
  const TPxDICOMTag* tag = GetTag(index);
  return tag ? DicomTagDescription(tag->Group, tag->Element) : std::string();
}

std::string TPxDICOMTags::GetTagDescription(Word group, Word element) const {
  return DicomTagDescription(group, element);
}

// A recursive call that finds nothing leaves -1 in index, but the loop runs on its own counter and
// a later match sets index again. The index belongs to the returned container, which need not be
// this one.
TPxDICOMTags* TPxDICOMTags::FindNestedTag(Word group, Word element, Integer& index, TPxDICOMTags* startFrom) {
  TPxDICOMTags* level = startFrom ? startFrom : this;
  for (size_t i = 0; i < level->fTags.size(); ++i) {
    const TPxDICOMTag& tag = *level->fTags[i];
    if (tag.Group == group && tag.Element == element) {
      index = Integer(i);
      return level;
    }
    if (tag.Childs) {
      if (TPxDICOMTags* found = FindNestedTag(group, element, index, tag.Childs.get())) return found;
    }
  }
  index = -1;
  return nullptr;
}
