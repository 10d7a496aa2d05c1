/*
 * Converts between the fixed-layout EXIF date text and TDateTime, with 0 standing for no date in
 * both directions.
 */
#include "imagebase/params/exif_dates.h"

#include "platform/core/datetime.h"
#include "platform/core/text.h"

namespace {

bool ReadNumber(const std::string& text, size_t first, size_t count, int& value) {
  // substr throws for a start past the end, so short text must stop here; a cut-off last field
  // still parses, "10:20:3" giving 3 seconds.
  if (first >= text.size()) return false;
  Integer v = 0;
  if (!TryStrToInt(std::string_view(text).substr(first, count), v)) return false;
  value = v;
  return true;
}

}  // namespace

TDateTime ExifTextToDateTime(const std::string& Text) {
  int y, mo, d, h, mi, s;
  if (!ReadNumber(Text, 0, 4, y) || !ReadNumber(Text, 5, 2, mo) || !ReadNumber(Text, 8, 2, d) ||
      !ReadNumber(Text, 11, 2, h) || !ReadNumber(Text, 14, 2, mi) || !ReadNumber(Text, 17, 2, s))
    return 0;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return 0;
  return date + time;
}

std::string DateTimeToExifText(TDateTime Value) {
  if (Value == 0) return {};
  return FormatDateTime("yyyy:mm:dd hh:nn:ss", Value);
}
