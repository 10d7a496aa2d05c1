// IPTC datasets by record and data set number. Keywords (record 2, data set 25) are many
// items of one kind; callers see them as one comma-separated text.
#include <algorithm>

#include "imagebase/params/params.h"
#include "platform/core/text.h"

namespace {

constexpr Integer kApplicationRecord = 2;
constexpr Integer kKeywords = 25;

bool IsKeywords(Integer record, Integer dataSet) {
  return record == kApplicationRecord && dataSet == kKeywords;
}

// Stored texts may end in NULs and break lines with carriage returns.
std::string CleanedText(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

// A missing item gives an empty text. For keywords each matching item from the first one on is
// joined, while for other fields just the item that IndexOf finds is read.
std::string TIOParamsVals::ReadIPTCField(Integer iRecNo, Integer iFieldIndex) const {
  const Integer first = fIPTC_Info.IndexOf(iRecNo, iFieldIndex);
  if (first < 0) return {};
  if (!IsKeywords(iRecNo, iFieldIndex)) return CleanedText(fIPTC_Info.GetStrings(first));
  std::string joined;
  for (Integer i = first; i < fIPTC_Info.Count(); ++i) {
    if (fIPTC_Info.GetRecordNumber(i) != iRecNo || fIPTC_Info.GetDataSet(i) != iFieldIndex) continue;
    // The test is on the position, not on joined being empty, so an empty first keyword still gets
    // its separator: items "" and "sky" give ", sky".
    if (i != first) joined += ", ";
    joined += CleanedText(fIPTC_Info.GetStrings(i));
  }
  return joined;
}

void TIOParamsVals::ReadIPTCField(Integer iRecNo, Integer iFieldIndex, TStringList& Dest) const {
  Dest.Clear();
  for (Integer i = 0; i < fIPTC_Info.Count(); ++i)
    if (fIPTC_Info.GetRecordNumber(i) == iRecNo && fIPTC_Info.GetDataSet(i) == iFieldIndex)
      Dest.Add(CleanedText(fIPTC_Info.GetStrings(i)));
}

void TIOParamsVals::WriteIPTCField(Integer iRecNo, Integer iFieldIndex, const std::string& Value) {
  if (IsKeywords(iRecNo, iFieldIndex)) {
    std::string text = Value;
    // Commas become line breaks so that SetText does the splitting: "sea, sky" turns into two
    // lines, and Trim drops the blank before "sky". The list overload then replaces the old
    // keywords and skips empty pieces, so "a,,b" stores two items.
    std::replace(text.begin(), text.end(), ',', '\n');
    TStringList lines;
    lines.SetText(text);
    TStringList keywords;
    for (const std::string& line : lines) keywords.Add(Trim(line));
    WriteIPTCField(iRecNo, iFieldIndex, keywords);
    return;
  }
  // Other fields are edited in place: an empty value deletes the item or adds none, and an equal
  // value causes no write.
  const Integer index = fIPTC_Info.IndexOf(iRecNo, iFieldIndex);
  if (index < 0) {
    if (!Value.empty()) fIPTC_Info.AddStringItem(iRecNo, iFieldIndex, Value);
  } else if (Value.empty()) {
    fIPTC_Info.DeleteItem(index);
  } else if (Value != fIPTC_Info.GetStrings(index)) {
    fIPTC_Info.SetStrings(index, Value);
  }
}

void TIOParamsVals::WriteIPTCField(Integer iRecNo, Integer iFieldIndex, const TStringList& ssValues) {
  // Clearing first makes this a replacement, so an empty list simply removes the field.
  ClearIPTCField(iRecNo, iFieldIndex);
  for (const std::string& value : ssValues)
    if (!value.empty()) fIPTC_Info.AddStringItem(iRecNo, iFieldIndex, value);
}

void TIOParamsVals::ClearIPTCField(Integer iRecNo, Integer iFieldIndex) {
  const Integer first = fIPTC_Info.IndexOf(iRecNo, iFieldIndex);
  if (first < 0) return;
  // Runs backwards because a deletion shifts the later items down; going forwards, the item after
  // a deleted one would be skipped.
  for (Integer i = fIPTC_Info.Count() - 1; i >= first; --i)
    if (fIPTC_Info.GetRecordNumber(i) == iRecNo && fIPTC_Info.GetDataSet(i) == iFieldIndex)
      fIPTC_Info.DeleteItem(i);
}
