/*
 * Pins down how a string list stores, searches, sorts and converts its lines. Searching and
 * sorting ignore case, while stored text keeps its own. The text and comma forms are checked in
 * both directions, since a list written out as comma text has to read back as the same items.
 */
#include "platform/core/string_list.h"

#include <gtest/gtest.h>

TEST(TStringList, AddsFindsAndSortsIgnoringCase) {
  TStringList l;
  EXPECT_EQ(l.Add("b.JPG"), 0);
  EXPECT_EQ(l.Add("A.jpg"), 1);
  l.Add("c.tif");
  l.Insert(0, "first");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.IndexOf("B.jpg"), 1);
  EXPECT_EQ(l.IndexOf("none"), -1);
  l.Sort();
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"A.jpg", "b.JPG", "c.tif", "first"}));
  l.Delete(0);
  // An index out of range is ignored: of four items, one was deleted and three remain.
  l.Delete(99);
  EXPECT_EQ(l[0], "b.JPG");
  TStringList copy;
  copy.Assign(l);
  l.Clear();
  EXPECT_EQ(copy.Count(), 3);
}

TEST(TStringList, TextSplitsAtEveryKindOfLineBreak) {
  TStringList l;
  l.SetText("one\r\ntwo\nthree\rfour");
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(l.Text(), "one\ntwo\nthree\nfour\n");
  l.SetText("");
  EXPECT_TRUE(l.Empty());
}

TEST(TStringList, NamesAndValues) {
  // The first equals sign divides name from value, so "Path=/a=b" has the value "/a=b".
  TStringList l{"Key=Value", "Path=/a=b", "plain"};
  EXPECT_EQ(l.Names(1), "Path");
  EXPECT_EQ(l.Values("path"), "/a=b");
  EXPECT_EQ(l.Values("plain"), "");
  l.SetValues("KEY", "new");
  EXPECT_EQ(l[0], "KEY=new");
  l.SetValues("Added", "1");
  EXPECT_EQ(l.IndexOfName("added"), 3);
  // Setting an empty value removes the line.
  l.SetValues("Path", "");
  EXPECT_EQ(l.IndexOfName("Path"), -1);
}

TEST(TStringList, CommaTextQuotesWhatNeedsIt) {
  TStringList l{"a", "b c", "d,e", "say \"hi\"", ""};
  EXPECT_EQ(l.CommaText(), "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\",\"\"");
  TStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_EQ(back.Items(), l.Items());
  // A blank separates items like a comma does, and a trailing comma adds an empty item.
  back.SetCommaText("x y,z,");
  EXPECT_EQ(back.Items(), (std::vector<std::string>{"x", "y", "z", ""}));
}
