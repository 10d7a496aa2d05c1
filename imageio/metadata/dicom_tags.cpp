/*
 * Keeps a tree of data elements in insertion order and turns their raw bytes into text. AddTag and
 * Assign fill it, with children held by their parent tag. A text lookup runs from IndexOf through
 * GetTag to GetTagString, and a failed search travels along as -1 and ends as an empty string.
 */
#include "imageio/metadata/dicom_tags.h"

#include <cstring>

#include "platform/core/text.h"

namespace {

template <class T>
T FirstValue(const TPxDICOMTag& tag) {
  T v{};
  // A value shorter than T stays zero: three bytes under "UL" give 0. Bytes after the first value
  // are ignored. The copy avoids reading a T from a possibly unaligned address.
  if (tag.DataLen >= Integer(sizeof(T))) std::memcpy(&v, tag.Data.data(), sizeof(T));
  return v;
}

bool TypeIs(const TPxDICOMTag& tag, const char* vr) {
  return tag.DataType[0] == vr[0] && tag.DataType[1] == vr[1];
}

}  // namespace

void TPxDICOMTags::Assign(const TPxDICOMTags& source) {
  // Without this test, clearing the list would destroy the source before it is copied.
  if (&source == this) return;
  fTags.clear();
  fTags.reserve(source.fTags.size());
  for (const auto& src : source.fTags) {
    auto tag = std::make_unique<TPxDICOMTag>();
    tag->Group = src->Group;
    tag->Element = src->Element;
    tag->DataType[0] = src->DataType[0];
    tag->DataType[1] = src->DataType[1];
    // Data brings its terminator along; DataLen does not count it.
    tag->Data = src->Data;
    tag->DataLen = src->DataLen;
    if (src->Childs) {
      tag->Childs = std::make_unique<TPxDICOMTags>();
      tag->Childs->Assign(*src->Childs);
    }
    fTags.push_back(std::move(tag));
  }
}

Integer TPxDICOMTags::AddTag(Word group, Word element, const std::string& dataType,
                             const void* data, Integer dataLen,
                             std::unique_ptr<TPxDICOMTags> childs) {
  auto tag = std::make_unique<TPxDICOMTag>();
  tag->Group = group;
  tag->Element = element;
  if (dataType.size() == 2) {
    tag->DataType[0] = dataType[0];
    tag->DataType[1] = dataType[1];
  }
  if (dataLen > 0 && data) {
    const Byte* bytes = static_cast<const Byte*>(data);
    tag->Data.assign(bytes, bytes + dataLen);
    // A two-byte value thus has three bytes in Data but DataLen 2.
    tag->Data.push_back(0);
    tag->DataLen = dataLen;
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
  // Tags are held by pointer, so this address survives later AddTag calls, until Clear or Assign.
  return fTags[size_t(index)].get();
}

std::string TPxDICOMTags::GetTagString(Integer index) const {
  const TPxDICOMTag* tag = GetTag(index);
  // An element without a value has no terminator in Data either, so it must not reach the text
  // conversion below.
  if (!tag || tag->DataLen <= 0) return {};
  if (TypeIs(*tag, "FL")) return FloatToStrF(FirstValue<float>(*tag), 6);
  if (TypeIs(*tag, "SL") || TypeIs(*tag, "AT") || TypeIs(*tag, "xs"))
    return IntToStr(FirstValue<int32_t>(*tag));
  if (TypeIs(*tag, "SS")) return IntToStr(FirstValue<int16_t>(*tag));
  if (TypeIs(*tag, "UL")) return IntToStr(FirstValue<uint32_t>(*tag));
  if (TypeIs(*tag, "US")) return IntToStr(FirstValue<uint16_t>(*tag));
  // Text up to its first zero byte; the stored terminator bounds it.
  return std::string(reinterpret_cast<const char*>(tag->Data.data()));
}
