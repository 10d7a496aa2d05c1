/*
 * Checks the DICOM dictionary lookups and the tag container that holds a file's elements,
 * including nested sequences and the container's own stream format. Table-driven cases compare
 * each lookup and each value's text form with literal answers. A shared four-tag tree then feeds
 * the search, delete, copy and save tests, and a recursive comparison confirms that a tree
 * survives a round trip. Hand-built byte streams cover the older versions and damaged input, where
 * loading must raise EReadError.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagebase/metadata/dicom_dictionary.h"
#include "imagebase/metadata/dicom_tags.h"
#include "platform/core/exception.h"
#include "platform/core/stream.h"

namespace {

struct DictCase {
  Word group, element;
  const char* vr;           // "xs" for an element the table leaves open or does not know
  const char* description;  // empty: not in the dictionary
  bool deprecated;
};

class DicomDictionary : public ::testing::TestWithParam<DictCase> {};

TEST_P(DicomDictionary, LooksUpEachElementByGroupAndElement) {
  const DictCase& c = GetParam();
  // Exactly two characters are taken from the returned pointer, so the comparison does not depend
  // on a terminating zero.
  EXPECT_EQ(std::string(DicomTableVR(c.group, c.element), 2), c.vr);
  EXPECT_EQ(DicomTagDescription(c.group, c.element), c.description);
  const TDicomDictEntry* e = FindDicomDictEntry(c.group, c.element);
  // An empty description in the case stands for a missing entry, so a null result is required
  // there and forbidden elsewhere. Stopping here also keeps the next line from judging a wrong
  // lookup.
  ASSERT_EQ(e != nullptr, std::string(c.description) != "");
  if (e) EXPECT_EQ(e->IsDeprecated, c.deprecated);
}

// "xs" alone does not mean unknown: SmallestImagePixelValue and PixelData are in the table with an
// open type, whereas the last three cases have no entry. The item and delimiter elements answer
// "!!" because they carry no type.
INSTANTIATE_TEST_SUITE_P(
    Elements, DicomDictionary,
    ::testing::Values(DictCase{0x0002, 0x0010, "UI", "TransferSyntaxUID", false},
                      DictCase{0x0010, 0x0010, "PN", "PatientName", false},
                      DictCase{0x0028, 0x0010, "US", "Rows", false},
                      DictCase{0x0028, 0x1050, "DS", "WindowCenter", false},
                      DictCase{0x0028, 0x0106, "xs", "SmallestImagePixelValue", false},
                      DictCase{0x7FE0, 0x0010, "xs", "PixelData", false},
                      DictCase{0xFFFE, 0xE000, "!!", "Item", false},
                      DictCase{0xFFFE, 0xE0DD, "!!", "SequenceDelimitationItem", false},
                      DictCase{0x0000, 0x0000, "UL", "CommandGroupLength", false},
                      // A retired element.
                      DictCase{0x0028, 0x0040, "CS", "ImageFormat", true},
                      DictCase{0x0011, 0x1234, "xs", "", false},
                      DictCase{0x0029, 0x0010, "xs", "", false},
                      DictCase{0xFFFF, 0xFFFF, "xs", "", false}));

TEST(DicomDictionaryTypes, MapEveryRepresentationToItsEnumeration) {
  // "UC" and "!!" share pxdtOther, so the enumeration does not tell them apart, while the open
  // "xs" keeps a value of its own.
  const struct { const char* vr; TPxDicomType type; } cases[] = {
      {"AE", pxdtAE}, {"DS", pxdtDS}, {"OB", pxdtOB}, {"SQ", pxdtSQ}, {"US", pxdtUS},
      {"UT", pxdtUT}, {"xs", pxdtxs}, {"UC", pxdtOther}, {"!!", pxdtOther}};
  for (const auto& c : cases) EXPECT_EQ(DicomTypeOf(c.vr), c.type) << c.vr;
}

// Taking int lets hex numbers and characters mix in one list without narrowing errors; each is cut
// to a byte when the vector is built.
std::vector<Byte> Bytes(std::initializer_list<int> v) { return std::vector<Byte>(v.begin(), v.end()); }

struct StringCase {
  const char* vr;
  std::vector<Byte> data;
  const char* text;
};

TEST(DicomTags, GiveEachValueAsTextByItsRepresentation) {
  float fl = 1.5f;
  std::vector<Byte> flBytes(4);
  std::memcpy(flBytes.data(), &fl, 4);
  // Numbers are read low byte first: 00 02 is 0x0200 = 512, and FB FF is 0xFFFB, which is -5 as a
  // signed word. The AT bytes 10 00 20 00 form 0x00200010 = 2097168. Text types pass through
  // unchanged, including the backslash between multiple values.
  const StringCase cases[] = {
      {"US", Bytes({0x00, 0x02}), "512"},
      {"SS", Bytes({0xFB, 0xFF}), "-5"},
      {"UL", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295"},
      {"SL", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), "-2"},
      {"AT", Bytes({0x10, 0x00, 0x20, 0x00}), "2097168"},
      {"FL", flBytes, "1.500000"},
      {"DS", Bytes({'1', '.', '5', '\\', '2', '.', '5'}), "1.5\\2.5"},
      // A value shorter than its number reads as 0, never past its end; an open "xs" value
      // of two bytes is read as the two bytes it holds.
      {"UL", Bytes({0x01, 0x02}), "0"},
      {"US", Bytes({0x07}), "0"},
      {"xs", Bytes({0x34, 0x12}), "4660"},
      {"xs", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "-1"},
  };
  TPxDICOMTags tags;
  for (const StringCase& c : cases) {
    // Every case uses the same group and element, so the text is fetched through the returned
    // index rather than by tag number.
    const Integer i = tags.AddTag(0x0009, 0x1000, c.vr, c.data.data(), Integer(c.data.size()));
    EXPECT_EQ(tags.GetTagString(i), c.text) << c.vr;
  }
  // An absent tag and an index beyond the end both give empty text instead of an error.
  EXPECT_EQ(tags.GetTagString(0x0008, 0x0001), "");
  EXPECT_EQ(tags.GetTagString(Integer(99)), "");
}

TEST(DicomTags, StoreOnlyTwoCharacterTypesAndNoDataForANegativeLength) {
  TPxDICOMTags tags;
  const Byte v[2] = {1, 2};
  const Integer a = tags.AddTag(1, 2, "ABC", v, 2);
  const Integer b = tags.AddTag(1, 3, "US", v, -1);
  // A type that is not two characters long is replaced by two spaces, so DataType keeps its fixed
  // width.
  EXPECT_EQ(std::string(tags.GetTag(a)->DataType, 2), "  ");
  EXPECT_EQ(tags.GetTag(b)->DataLen, 0);
  EXPECT_TRUE(tags.GetTag(b)->Data.empty());
  // The value keeps one zero byte after it.
  ASSERT_EQ(tags.GetTag(a)->Data.size(), 3u);
  // The stored bytes are 1, 2, 0: the extra zero makes Data one longer than the two bytes that
  // were passed in.
  EXPECT_EQ(tags.GetTag(a)->Data[2], 0);
}

// Four tags at the top; the third holds a sequence whose second child holds one more level.
void MakeNested(TPxDICOMTags& tags) {
  tags.AddTag(0x0008, 0x0016, "UI", "1.2", 3);
  tags.AddTag(0x0010, 0x0010, "PN", "Doe^John", 8);
  auto inner = std::make_unique<TPxDICOMTags>();
  inner->AddTag(0x0008, 0x1150, "UI", "1.2.3", 5);
  auto deeper = std::make_unique<TPxDICOMTags>();
  deeper->AddTag(0x0018, 0x0050, "DS", "2.5", 3);
  // Containers are filled from the inside out, because std::move hands each one to its parent tag
  // and leaves the local pointer empty.
  inner->AddTag(0x0040, 0x0260, "SQ", nullptr, 0, std::move(deeper));
  tags.AddTag(0x0008, 0x1140, "SQ", nullptr, 0, std::move(inner));
  const Word rows = 64;
  tags.AddTag(0x0028, 0x0010, "US", &rows, 2);
}

TEST(DicomTags, FindNestedTagSearchesDepthFirstAndAnswersTheHoldingContainer) {
  TPxDICOMTags tags;
  MakeNested(tags);
  // Starts at a value that is no valid answer here, so the check for 0 shows that the search
  // really wrote it.
  Integer index = 7;
  TPxDICOMTags* found = tags.FindNestedTag(0x0008, 0x1150, index);
  // The index counts within the returned container, not from the top: here it is entry 0 among the
  // children of top tag 2. Callers need both results to reach the tag.
  EXPECT_EQ(found, tags.GetTagChilds(2));
  EXPECT_EQ(index, 0);
  found = tags.FindNestedTag(0x0018, 0x0050, index);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, tags.GetTagChilds(2)->GetTagChilds(1));
  EXPECT_EQ(found->GetTagString(index), "2.5");
  // A match at the top after a sequence is found in the top container.
  EXPECT_EQ(tags.FindNestedTag(0x0028, 0x0010, index), &tags);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(tags.FindNestedTag(0x0028, 0x0011, index), nullptr);
  // A failed search resets the index as well, so the 3 from the previous match cannot be mistaken
  // for an answer.
  EXPECT_EQ(index, -1);
  // Started from a child container, the levels above are not searched.
  EXPECT_EQ(tags.FindNestedTag(0x0010, 0x0010, index, tags.GetTagChilds(2)), nullptr);
}

TEST(DicomTags, DescribeDeleteAndReachChildren) {
  TPxDICOMTags tags;
  MakeNested(tags);
  EXPECT_EQ(tags.GetTagDescription(1), "PatientName");
  EXPECT_EQ(tags.GetTagDescription(0x0028, 0x0010), "Rows");
  EXPECT_EQ(tags.GetTagDescription(0x0009, 0x1001), "");
  EXPECT_EQ(tags.GetTagChilds(0), nullptr);
  EXPECT_NE(tags.GetTagChilds(0x0008, 0x1140), nullptr);
  // Indexes outside the list, above or below, are ignored and leave the count at 4.
  tags.DeleteTag(Integer(17));
  tags.DeleteTag(Integer(-1));
  EXPECT_EQ(tags.Count(), 4);
  tags.DeleteTag(0x0008, 0x1140);
  EXPECT_EQ(tags.Count(), 3);
  // Deleting the sequence at position 2 moves Rows from 3 to 2, so indexes held from before a
  // deletion are stale.
  EXPECT_EQ(tags.IndexOf(0x0028, 0x0010), 2);
}

void ExpectSame(const TPxDICOMTags& a, const TPxDICOMTags& b) {
  // ASSERT leaves the current call when the counts differ, so the loop cannot index past the
  // shorter container. In a nested call it ends that level and the outer comparison goes on.
  ASSERT_EQ(a.Count(), b.Count());
  for (Integer i = 0; i < a.Count(); ++i) {
    const TPxDICOMTag* x = a.GetTag(i);
    const TPxDICOMTag* y = b.GetTag(i);
    EXPECT_EQ(x->Group, y->Group);
    EXPECT_EQ(x->Element, y->Element);
    EXPECT_EQ(std::string(x->DataType, 2), std::string(y->DataType, 2));
    EXPECT_EQ(x->DataLen, y->DataLen);
    EXPECT_EQ(x->Data, y->Data);
    // Both sides must agree on having children before the recursion dereferences the two pointers.
    ASSERT_EQ(x->Childs != nullptr, y->Childs != nullptr);
    if (x->Childs) ExpectSame(*x->Childs, *y->Childs);
  }
}

TEST(DicomTagsStream, SavedAndLoadedBackKeepTagsDataAndNesting) {
  TPxDICOMTags tags, loaded, copy;
  MakeNested(tags);
  TMemoryStream s;
  tags.SaveToStream(s);
  // Version 2, four tags, the first record's fields at their places: data length at 12.
  const Byte* m = static_cast<const Byte*>(s.Memory());
  // The header takes five bytes: the version, then a four-byte count with the low byte first. The
  // first record therefore starts at 5, and its 20 bytes put the data at 25.
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[1], 4);
  EXPECT_EQ(m[5] | m[6] << 8, 0x0008);
  EXPECT_EQ(m[7] | m[8] << 8, 0x0016);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m + 9), 2), "UI");
  EXPECT_EQ(m[5 + 12], 3);
  EXPECT_EQ(m[5 + 20], '1');
  // Saving leaves the position at the end, so the stream is rewound before it is read.
  s.SetPosition(0);
  loaded.LoadFromStream(s);
  ExpectSame(tags, loaded);
  copy.Assign(tags);
  ExpectSame(tags, copy);
  // Loading appends.
  s.SetPosition(0);
  loaded.LoadFromStream(s);
  // The container already held four tags, and the second load adds four more.
  EXPECT_EQ(loaded.Count(), 8);
}

TEST(DicomTagsStream, VersionOneHasNoChildFlagsAndVersionZeroIsEmpty) {
  std::vector<Byte> v1 = {1, 2, 0, 0, 0};
  const auto record = [&v1](Word g, Word e, const char* vr, const std::string& data) {
    // A record is 20 bytes; those not named here stay zero. The length goes into its low byte
    // only, so this helper suits data shorter than 256 bytes.
    Byte r[20] = {Byte(g), Byte(g >> 8), Byte(e), Byte(e >> 8), Byte(vr[0]), Byte(vr[1])};
    r[12] = Byte(data.size());
    v1.insert(v1.end(), r, r + 20);
    v1.insert(v1.end(), data.begin(), data.end());
  };
  record(0x0010, 0x0010, "PN", "Doe");
  record(0x0010, 0x0020, "LO", "ID7");
  // Created after both records are added, because growing the vector may move its storage and
  // changes its size.
  TPxMemStream s(v1.data(), Int64(v1.size()));
  TPxDICOMTags tags;
  tags.LoadFromStream(s);
  ASSERT_EQ(tags.Count(), 2);
  EXPECT_EQ(tags.GetTagString(0x0010, 0x0020), "ID7");
  EXPECT_EQ(tags.GetTagChilds(0), nullptr);
  // Ending exactly at the last byte shows that no child flag was looked for: 5 header bytes plus
  // two records of 20 + 3 make 51.
  EXPECT_EQ(s.Position(), Int64(v1.size()));

  // Version 0 is the whole stream, with no count after it, so trying to read one would fail here.
  const Byte empty[] = {0};
  TPxMemStream e(empty, 1);
  TPxDICOMTags none;
  none.LoadFromStream(e);
  EXPECT_EQ(none.Count(), 0);
}

TEST(DicomTagsStream, DamagedStreamsRaiseWithoutAllocatingWhatTheyClaim) {
  // The first case claims 0x7FFFFFFF tags and the second claims as many data bytes. The third
  // stops after a complete record, just where version 2 expects the flag, and the last lacks even
  // the version byte.
  const std::vector<std::vector<Byte>> cases = {
      {2, 0xFF, 0xFF, 0xFF, 0x7F},                                             // a count no stream holds
      {2, 1, 0, 0, 0, 1, 0, 1, 0, 'U', 'S', 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0},  // a length past the end
      {2, 1, 0, 0, 0, 1, 0, 1, 0, 'U', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // no child flag
      {},
  };
  for (const auto& bytes : cases) {
    TPxMemStream s(bytes.data(), Int64(bytes.size()));
    TPxDICOMTags tags;
    EXPECT_THROW(tags.LoadFromStream(s), EReadError) << bytes.size();
  }
  // Children nested deeper than any file has end the load instead of the stack.
  std::vector<Byte> deep = {2};
  for (int i = 0; i < 100000; ++i) {
    // One tag whose children follow: their count, their record, their flag.
    const Byte level[] = {1, 0, 0, 0, 1, 0, 1, 0, 'S', 'Q', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Each level adds 25 bytes: 4 for the count, 20 for the record and 1 for the flag. The version
    // stands once at the front, as nested lists have none, so the stream is 2,500,001 bytes long.
    deep.insert(deep.end(), level, level + sizeof level);
  }
  TPxMemStream s(deep.data(), Int64(deep.size()));
  TPxDICOMTags tags;
  EXPECT_THROW(tags.LoadFromStream(s), EReadError);
}

}  // namespace
