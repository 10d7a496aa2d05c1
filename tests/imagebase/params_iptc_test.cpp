/*
 * Checks reading, writing and clearing IPTC items, which are addressed by record and dataset
 * number. Keywords (2, 25) may occur many times and are joined with commas on reading and split at
 * them on writing. A write replaces what its field held, and an empty text deletes it.
 */
#include <gtest/gtest.h>

#include "imagebase/params/params.h"

namespace {

TEST(ParamsIPTC, KeywordsReadAsOneText) {
  TIOParamsVals p;
  p.IPTC_Info().AddStringItem(2, 25, "a");
  p.IPTC_Info().AddStringItem(2, 120, "caption");
  // The length keeps the two trailing zero bytes in the item; reading drops them, and turns the
  // carriage return in the next item into a space.
  p.IPTC_Info().AddStringItem(2, 25, std::string("b\0\0", 3));
  p.IPTC_Info().AddStringItem(2, 25, "c\rd");
  EXPECT_EQ(p.ReadIPTCField(2, 25), "a, b, c d");
  TStringList list;
  list.Add("stale");
  p.ReadIPTCField(2, 25, list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "b", "c d"}));
  EXPECT_EQ(p.ReadIPTCField(2, 120), "caption");
  EXPECT_EQ(p.ReadIPTCField(2, 5), "");
}

TEST(ParamsIPTC, KeywordsWrittenFromCommaText) {
  TIOParamsVals p;
  p.IPTC_Info().AddStringItem(2, 25, "old");
  p.IPTC_Info().AddStringItem(2, 120, "caption");
  // Parts are trimmed, and the blank one after the last comma is dropped.
  p.WriteIPTCField(2, 25, "  sea ,sky  , ");
  TStringList list;
  p.ReadIPTCField(2, 25, list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"sea", "sky"}));
  EXPECT_EQ(p.ReadIPTCField(2, 120), "caption");
}

TEST(ParamsIPTC, SingleFieldWriteReplacesAddsAndDeletes) {
  TIOParamsVals p;
  p.WriteIPTCField(2, 5, "");
  EXPECT_EQ(p.IPTC_Info().Count(), 0);
  p.WriteIPTCField(2, 5, "name");
  EXPECT_EQ(p.GetIPTC_Photoshop(5), "name");
  p.SetIPTC_Photoshop(5, "other");
  EXPECT_EQ(p.IPTC_Info().Count(), 1);
  EXPECT_EQ(p.ReadIPTCField(2, 5), "other");
  p.WriteIPTCField(2, 5, "");
  EXPECT_EQ(p.IPTC_Info().Count(), 0);
}

TEST(ParamsIPTC, ListWriteAndClearTouchOnlyTheirField) {
  TIOParamsVals p;
  p.IPTC_Info().AddStringItem(2, 20, "x");
  // Same dataset in another record: both numbers must match before an item is touched.
  p.IPTC_Info().AddStringItem(1, 20, "other record");
  p.IPTC_Info().AddStringItem(2, 20, "y");
  TStringList values{"one", "", "two"};
  p.WriteIPTCField(2, 20, values);
  TStringList list;
  p.ReadIPTCField(2, 20, list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"one", "two"}));
  p.ClearIPTCField(2, 20);
  EXPECT_EQ(p.IPTC_Info().Count(), 1);
  EXPECT_EQ(p.ReadIPTCField(1, 20), "other record");
}

}  // namespace
