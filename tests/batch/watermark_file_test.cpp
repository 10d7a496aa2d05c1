/*
 * Pins down the text format of watermark templates, an INI file with a [General] count and one
 * [WatermarkN] section per mark. Samples are written with WriteWatermarksFile, inspected as raw
 * lines or through TIniFile, and read back with ReadWatermarksFile for comparison; other files are
 * written by hand to reach input the writer does not produce. Together the tests separate three
 * outcomes for a value: missing takes a default, a number out of range is clamped, and text that
 * does not convert raises an error naming the key.
 */
#include "batch/watermark_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/exception.h"
#include "platform/core/inifile.h"
#include "tests/support/test_support.h"

namespace {

// Keys in the order in which a section is written. The first test compares them by position, so a
// key added to or moved in the writer has to change here too.
const char* const kKeys[] = {"WatermarkType", "PositionZone", "PosX",        "PosY",       "Text",
                             "FontName",      "FontSize",     "FontColor",   "FontStyle",  "TextBlending",
                             "TextBlur",      "TextOpasity",  "Shadow",      "SOffsetX",   "SOffsetY",
                             "SColor",        "SBlending",    "SBlur",       "SOpasity",   "LPath",
                             "LOpasity",      "LBlending",    "LScale",      "LiColor",    "LiOpasity",
                             "LiECenterX",    "LiECenterY",   "LiThickness", "LiAngle",    "LiBlending"};

// The argument changes just two fields: the type, which cycles through three kinds, and PosX, 11 +
// i, which tells the samples apart. Related fields hold different values, so that keys swapped
// between them show up.
TWatermarkOptions Sample(int i) {
  TWatermarkOptions o{};
  o.WatermarkType = TWatermarkType(i % 3);
  o.PositionZone = wpRightTop;
  o.PosX = 11 + i;
  o.PosY = -3;
  o.Text = "Photo ©";
  // Italic is named before bold here, yet the file must hold fsBoldfsItalic: a style set keeps no
  // order of its own.
  o.TextFont = {"DejaVu Sans", 33, 0x123456, TFontStyles{fsItalic, fsBold}};
  o.TextBlending = roScreen;
  o.TextBlur = 7;
  o.TextOpasity = 256;
  o.Shadow = false;
  o.SOffsetX = 4;
  o.SOffsetY = 5;
  o.SColor = 0xABCDEF;
  o.SBlending = roLuminosityAdvanced;
  o.SBlur = 9;
  o.SOpasity = 99;
  o.LPath = "/pictures/logo one.png";
  o.LOpasity = 77;
  o.LBlending = roMul;
  o.LScale = 250;
  o.LinesColor = 0xA0A0A4;
  o.LinesOpasity = 60;
  o.LinesECenterX = 24;
  o.LinesECenterY = 13;
  o.LinesThickness = 30;
  o.LinesAngle = -20;
  o.LinesBlending = roHue;
  return o;
}

TEST(WatermarkFile, EverySectionHoldsTheThirtyKeysInOrder) {
  bwtest::TempDir dir;
  const std::string file = dir.file("party.bwt");
  ASSERT_TRUE(WriteWatermarksFile(file, {Sample(0), Sample(1)}));
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(file);
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  // Blank lines are dropped so that the fixed indexes below do not depend on the spacing between
  // sections.
  for (std::string line; std::getline(text, line);)
    if (!line.empty()) lines.push_back(line);
  // Two lines for [General], then 31 for each mark, a heading and 30 keys, make 64. The second
  // heading is therefore at 2 + 31 = 33 and its first key at 34.
  ASSERT_EQ(lines.size(), 2 + 2 * 31u);
  EXPECT_EQ(lines[0], "[General]");
  EXPECT_EQ(lines[1], "WatermarkNum=2");
  EXPECT_EQ(lines[2], "[Watermark0]");
  for (int k = 0; k < 30; ++k) EXPECT_EQ(lines[3 + k].substr(0, lines[3 + k].find('=')), kKeys[k]);
  EXPECT_EQ(lines[33], "[Watermark1]");
  // These belong to Sample(1), so PosX is 11 + 1 = 12. Colours are written in decimal (0x123456 is
  // 1193046) and enumerations as ordinals.
  const std::vector<std::string> values = {
      "WatermarkType=1", "PositionZone=1", "PosX=12", "PosY=-3", "Text=Photo ©", "FontName=DejaVu Sans",
      "FontSize=33", "FontColor=1193046", "FontStyle=fsBoldfsItalic", "TextBlending=11", "TextBlur=7",
      "TextOpasity=256", "Shadow=False", "SOffsetX=4", "SOffsetY=5", "SColor=11259375", "SBlending=43",
      "SBlur=9", "SOpasity=99", "LPath=/pictures/logo one.png", "LOpasity=77", "LBlending=4", "LScale=250",
      "LiColor=10526884", "LiOpasity=60", "LiECenterX=24", "LiECenterY=13", "LiThickness=30", "LiAngle=-20",
      "LiBlending=34"};
  for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(lines[34 + k], values[k]);
  const TWatermarksArray back = ReadWatermarksFile(file);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], Sample(0));
  EXPECT_EQ(back[1], Sample(1));
}

TEST(WatermarkFile, TwoSavedOverFiveLeaveTheRestButReadTwo) {
  bwtest::TempDir dir;
  const std::string file = dir.file("five.bwt");
  ASSERT_TRUE(WriteWatermarksFile(file, {Sample(0), Sample(1), Sample(2), Sample(3), Sample(4)}));
  // Writing updates the existing file instead of replacing it, so sections 2 to 4 survive from the
  // first save.
  ASSERT_TRUE(WriteWatermarksFile(file, {Sample(5), Sample(6)}));
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("General", "WatermarkNum", -1), 2);
  EXPECT_TRUE(ini.SectionExists("Watermark4"));
  // 15 is 11 + 4, still the value of Sample(4). The reader goes by WatermarkNum and not by the
  // sections it could find, which is why the leftovers do not come back as marks.
  EXPECT_EQ(ini.ReadInteger("Watermark4", "PosX", 0), 15);
  const TWatermarksArray back = ReadWatermarksFile(file);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], Sample(5));
  EXPECT_EQ(back[1], Sample(6));
}

TEST(WatermarkFile, MissingKeysTakeTheReadDefaults) {
  bwtest::TempDir dir;
  const std::string file = dir.file("logo.bwt");
  bwtest::WriteFileText(file, "[General]\nWatermarkNum=1\n[Watermark0]\nWatermarkType=1\n");
  const TWatermarksArray back = ReadWatermarksFile(file);
  ASSERT_EQ(back.size(), 1u);
  // Fields not assigned below, such as the blurs and LinesAngle, are expected to default to zero.
  // The others have defaults that differ from a blank TWatermarkOptions, so a reader that merely
  // left them alone would fail.
  TWatermarkOptions expected{};
  expected.WatermarkType = wtLogo;
  expected.PositionZone = wpLeftBottom;
  expected.PosX = expected.PosY = 2;
  expected.Text = "Sample Watermark";
  expected.TextFont = {"Arial", 44, 65535, {}};
  expected.TextOpasity = 255;
  expected.Shadow = true;
  expected.SOffsetX = expected.SOffsetY = 2;
  expected.SOpasity = 170;
  expected.LOpasity = 255;
  expected.LScale = 100;
  expected.LinesColor = 8421504;
  expected.LinesOpasity = 170;
  expected.LinesECenterX = expected.LinesECenterY = 30;
  expected.LinesThickness = 100;
  EXPECT_EQ(back[0], expected);
  // A file that does not exist reads as no watermarks, without an error.
  EXPECT_TRUE(ReadWatermarksFile(dir.file("none.bwt")).empty());
}

TEST(WatermarkFile, FontStylesReadInAnyOrderAndWriteBoldFirst) {
  bwtest::TempDir dir;
  const std::string file = dir.file("styles.bwt");
  // The style names are run together without a separator, here in the reverse of the written
  // order. The lower-case false differs from the False that the writer gives, and the reader must
  // accept both.
  bwtest::WriteFileText(file, "[General]\nWatermarkNum=1\n[Watermark0]\nFontStyle=fsItalicfsBold\nShadow=false\n");
  TWatermarksArray back = ReadWatermarksFile(file);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].TextFont.Style, (TFontStyles{fsBold, fsItalic}));
  EXPECT_FALSE(back[0].Shadow);
  ASSERT_TRUE(WriteWatermarksFile(file, back));
  EXPECT_EQ(TIniFile(file).ReadString("Watermark0", "FontStyle", ""), "fsBoldfsItalic");
}

TEST(WatermarkFile, ValuesThatDoNotConvertFailWithTheirKey) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Text that is not a number, a number too large for 32 bits and an ordinal outside its
  // enumeration all raise an error instead of being clamped. 44 is one past roLuminosityAdvanced,
  // which is written as 43. The count 2000000000 is a valid integer, so there it is the limit of
  // 1000 marks that stops the read.
  const Case cases[] = {
      {"[General]\nWatermarkNum=one\n", "'one' is not a valid integer"},
      {"[General]\nWatermarkNum=1\n[Watermark0]\nPosX=12px\n", "[Watermark0] PosX: '12px'"},
      {"[General]\nWatermarkNum=1\n[Watermark0]\nShadow=maybe\n", "Shadow: 'maybe' is not a valid Boolean"},
      {"[General]\nWatermarkNum=1\n[Watermark0]\nTextBlending=44\n", "TextBlending: '44' is not a valid ordinal"},
      {"[General]\nWatermarkNum=1\n[Watermark0]\nWatermarkType=-1\n", "WatermarkType: '-1'"},
      {"[General]\nWatermarkNum=1\n[Watermark0]\nLiColor=99999999999\n", "LiColor: '99999999999'"},
      {"[General]\nWatermarkNum=2000000000\n", "more than 1000"},
  };
  bwtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.file("bad.bwt");
    bwtest::WriteFileText(file, c.text);
    try {
      ReadWatermarksFile(file);
      // Reached when nothing was thrown. An exception of another type is not caught below and ends
      // the test as a failure.
      ADD_FAILURE() << c.text;
    } catch (const EConvertError& e) {
      // Only part of the message is compared; most rows ask for the key together with the
      // offending value, so that a user can find the line.
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
  }
}

// Template files are shared between users: a number the options window could never have
// given (a blur of two billion, a logo at 99999 per cent) reads as the nearest one it can.
TEST(WatermarkFile, NumbersBeyondTheWindowsRangesReadAsItsNearest) {
  struct Case {
    const char* key;
    const char* value;
    // A pointer to member lets one loop check a different field for each row.
    Integer TWatermarkOptions::*field;
    Integer expected;
  };
  // Opacities run from 0 to 256, blurs from 0 to 100 and the scale from 1 to 500. The angle range
  // is lopsided, -54 to 53, so 54 becomes 53 and -55 becomes -54. Even the largest values here fit
  // in 32 bits; beyond that a number fails to convert, as the test above shows.
  const Case cases[] = {
      {"TextBlur", "2147483647", &TWatermarkOptions::TextBlur, 100},
      {"TextBlur", "20000000", &TWatermarkOptions::TextBlur, 100},
      {"TextBlur", "-3", &TWatermarkOptions::TextBlur, 0},
      {"SBlur", "2147483647", &TWatermarkOptions::SBlur, 100},
      {"LScale", "99999", &TWatermarkOptions::LScale, 500},
      {"LScale", "65536", &TWatermarkOptions::LScale, 500},
      {"LScale", "0", &TWatermarkOptions::LScale, 1},
      {"TextOpasity", "300", &TWatermarkOptions::TextOpasity, 256},
      {"SOpasity", "-1", &TWatermarkOptions::SOpasity, 0},
      {"LOpasity", "1000", &TWatermarkOptions::LOpasity, 256},
      {"LiOpasity", "-2147483648", &TWatermarkOptions::LinesOpasity, 0},
      {"PosX", "-2147483648", &TWatermarkOptions::PosX, -100000},
      {"PosY", "2147483647", &TWatermarkOptions::PosY, 100000},
      {"SOffsetX", "5000", &TWatermarkOptions::SOffsetX, 1000},
      {"SOffsetY", "-5000", &TWatermarkOptions::SOffsetY, -1000},
      {"LiThickness", "2147483647", &TWatermarkOptions::LinesThickness, 5000},
      {"LiThickness", "-1", &TWatermarkOptions::LinesThickness, 0},
      {"LiECenterX", "101", &TWatermarkOptions::LinesECenterX, 100},
      {"LiECenterY", "-1", &TWatermarkOptions::LinesECenterY, 0},
      {"LiAngle", "54", &TWatermarkOptions::LinesAngle, 53},
      {"LiAngle", "-55", &TWatermarkOptions::LinesAngle, -54},
      // At the window's ends a value stays as written.
      {"TextBlur", "100", &TWatermarkOptions::TextBlur, 100},
      {"LScale", "1", &TWatermarkOptions::LScale, 1},
      {"LiAngle", "-54", &TWatermarkOptions::LinesAngle, -54},
  };
  bwtest::TempDir dir;
  const std::string file = dir.file("shared.bwt");
  for (const Case& c : cases) {
    bwtest::WriteFileText(file, std::string("[General]\nWatermarkNum=1\n[Watermark0]\n") + c.key + "=" + c.value + "\n");
    const TWatermarksArray back = ReadWatermarksFile(file);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].*c.field, c.expected) << c.key << "=" << c.value;
  }
  // FontSize sits inside TextFont, out of reach of the table's member pointers, so it gets a loop
  // of its own. Its range is 1 to 500, and zero and -20 both read as 1.
  for (const auto& [value, expected] : {std::pair{"2147483647", 500}, {"0", 1}, {"-20", 1}, {"500", 500}}) {
    bwtest::WriteFileText(file, std::string("[General]\nWatermarkNum=1\n[Watermark0]\nFontSize=") + value + "\n");
    EXPECT_EQ(ReadWatermarksFile(file).at(0).TextFont.Size, expected) << "FontSize=" << value;
  }
}

TEST(WatermarkFile, AFolderInTheWayFailsToWrite) {
  bwtest::TempDir dir;
  std::filesystem::create_directory(dir.file("taken.bwt"));
  EXPECT_FALSE(WriteWatermarksFile(dir.file("taken.bwt"), {Sample(0)}));
  // A path that exists but cannot be opened as a file raises an error, unlike a missing file,
  // which gives an empty array.
  EXPECT_THROW(ReadWatermarksFile(dir.file("taken.bwt")), EFOpenError);
}

}  // namespace
