// The texts of the viewer's EXIF summary: every value table of the detailed view (the flash
// against exiftool's names), the captions of the one-row view in two locales, the values
// that are absent or zero, and values cut after a whole word.
#include "app/exifsummary.h"

#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "imageio/io/image_io.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/test_support.h"

namespace {

TEST(ExifSummary, EveryValueText) {
  const struct {
    QString (*text)(int);
    std::vector<std::pair<int, const char*>> values;
  } tables[] = {
      // The viewer's own names, 7 among them where 6 had it; every other value the standard
      // lists is checked against exiftool below. Then values it does not list, described bit
      // by bit, and values beyond its bits.
      {FlashText,
       {{0, "Did not fire"}, {1, "Fired"}, {5, "Fired, strobe light not detected"}, {7, "Fired, strobe light detected"},
        {8, "Not fired, manual mode"}, {16, "Not fired, compulsory mode"}, {6, "Did not fire, Return detected"}, {0x21, "Fired, No flash function"}, {0x61, "Fired, No flash function, Red-eye reduction"},
        {0x7F, "Auto, Fired, No flash function, Red-eye reduction, Return detected"}, {0x80, "128"}, {-1, "-1"}}},
      {WhiteBalanceText, {{0, "Auto"}, {1, "Manual"}, {2, "Unknown"}, {-1, "Unknown"}}},
      {ExposureProgramText,
       {{0, "Unknown"}, {1, "Manual"}, {2, "Program"}, {3, "Aperture priority"}, {4, "Shutter priority"},
        {5, "Program creative"}, {6, "Program action"}, {7, "Portrait mode"}, {8, "Landscape mode"}, {9, "Unknown"}}},
      {SceneCaptureText,
       {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}, {4, "Unknown"}, {-1, "Unknown"}}},
      {MeteringModeText,
       {{0, "Unknown"}, {1, "Average"}, {2, "Center weighted average"}, {3, "Spot"}, {4, "Multi-spot"},
        {5, "Multi-segment"}, {6, "Partial"}, {255, "Other"}, {7, "Unknown"}, {-1, "Unknown"}}},
      {ExposureModeText, {{0, "Auto"}, {1, "Manual"}, {2, "Auto-bracket"}, {3, "Unknown"}}},
  };
  for (const auto& table : tables)
    for (const auto& [value, text] : table.values) EXPECT_EQ(table.text(value), text) << value;
}

TEST(ExifSummary, CaptionsFollowTheLocale) {
  TIOParamsVals p;
  p.SetEXIF_ISOSpeedRatings(0, 400);
  p.SetEXIF_FocalLength(24.6);
  p.SetEXIF_ExposureBiasValue(-0.666);
  p.SetEXIF_FNumber(5.6);
  p.SetEXIF_ExposureTime(2.5);
  const auto en = ExifViewCaptions(p, QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(QStringList(en.begin(), en.end()), (QStringList{"ISO 400", "24.6 mm", "-0.67ev", "f/5.6", "2.5s"}));
  const auto de = ExifViewCaptions(p, QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(QStringList(de.begin(), de.end()), (QStringList{"ISO 400", "24,6 mm", "-0,67ev", "f/5,6", "2,5s"}));
}

// Short exposures show as a reciprocal rounded half to even; an absent bias and an exposure
// time of 0 (which has no reciprocal) show a dash.
TEST(ExifSummary, ReciprocalExposureAndAbsentValues) {
  TIOParamsVals p;
  const QLocale c = QLocale::c();
  const struct {
    double time;
    const char* text;
  } cases[] = {{1.0 / 125, "1/125"}, {0.4, "1/2"}, {1.0 / 2.5, "1/2"}, {1, "1s"}, {0, "-"}};
  for (const auto& k : cases) {
    p.SetEXIF_ExposureTime(k.time);
    EXPECT_EQ(ExifViewCaptions(p, c)[4], k.text) << k.time;
  }
  p.SetEXIF_ExposureBiasValue(-1000);
  EXPECT_EQ(ExifViewCaptions(p, c)[2], "-");
  p.SetEXIF_ExposureBiasValue(0);
  EXPECT_EQ(ExifViewCaptions(p, c)[2], "0.00ev");
}

TEST(ExifSummary, GpsRowsOnlyWithAStatedValue) {
  TIOParamsVals p;
  auto rows = ExifTableRows(p, "/x/y/photo.jpg", QLocale::c());
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0], (TExifRow{"IName", "Image name", "photo.jpg"}));
  EXPECT_EQ(rows[3], TExifRow{});
  EXPECT_EQ(rows.back(), (TExifRow{"GPS", "GPS info", "None"}));
  p.SetEXIF_GPSLatitude(-33.8568);
  p.SetEXIF_GPSLongitude(151.2153);
  p.SetEXIF_GPSAltitudeRef("0");
  p.SetEXIF_GPSAltitude(58.04);
  p.SetEXIF_GPSImgDirection(12);
  p.SetEXIF_GPSImgDirectionRef("M");
  rows = ExifTableRows(p, "photo.jpg", QLocale::c());
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[14].Value, "");
  EXPECT_EQ(rows[15].Value, "33.856800° S");
  EXPECT_EQ(rows[16].Value, "151.215300° E");
  EXPECT_EQ(rows[17].Value, "58.0 m");
  EXPECT_EQ(rows[18].Value, "12.000000° M");
}

// A photo whose EXIF block lacks the summary's fields shows them as not known, not as their
// reset values (ISO 0, -1 mm, f/-1, Flash -1, a pixel size of 0 X 0): a dash in the one-row
// view, nothing in the table, and the size of the picture itself. Fields stored as 0 still
// show what 0 means where it is a reading (the flash did not fire); a speed, focal length or
// f-number of 0 is none.
TEST(ExifSummary, FieldsAPhotoDoesNotCarryShowNoValue) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert, "exiftool"}));
  bwtest::TempDir folder;
  const std::string photo = folder.file("photo.jpg");
  const struct {
    const char* what;
    const char* tags;
    const char* captions;  // the one-row view's five, "|" between them
    std::map<QString, std::string> values;
  } cases[] = {
      {"only a maker and model", "-Make=Maker -Model=Cam7", "-|-|-|-|-",
       {{"Pixel Size", "96 X 64"}, {"CameraMake", "Maker"}, {"Flash", ""}, {"White balance", ""},
        {"Exposure", ""}, {"Shooting mode", ""}, {"Metering mode", ""}, {"Exposure mode", ""}}},
      {"fields stored as 0",
       "-Make=Maker -ISO=0 -FocalLength=0 -FNumber=0 -ExposureTime=0 -ExifIFD:Flash#=0 -WhiteBalance#=0 "
       "-ExposureProgram#=0 -SceneCaptureType#=0 -MeteringMode#=0 -ExposureMode#=0",
       "-|-|-|-|-",
       {{"Pixel Size", "96 X 64"}, {"Flash", "Did not fire"}, {"White balance", "Auto"}, {"Exposure", "Unknown"},
        {"Shooting mode", "Standard"}, {"Metering mode", "Unknown"}, {"Exposure mode", "Auto"}}},
      {"every field present",
       "-ISO=100 -FocalLength=50 -ExposureCompensation=-1 -FNumber=8 -ExposureTime=1/250 -ExifIFD:Flash#=16 "
       "-WhiteBalance#=1 -ExposureProgram#=2 -SceneCaptureType#=1 -MeteringMode#=3 -ExposureMode#=1 "
       "-ExifImageWidth=4000 -ExifImageHeight=3000 -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=2.25 "
       "-GPSLongitudeRef=E -GPSAltitude=12.5 -GPSAltitudeRef#=1 -GPSImgDirection=90 -GPSImgDirectionRef=T",
       "ISO 100|50 mm|-1.00ev|f/8|1/250",
       {{"Pixel Size", "4000 X 3000"}, {"Flash", "Not fired, compulsory mode"}, {"White balance", "Manual"},
        {"Exposure", "Program"}, {"Shooting mode", "Landscape"}, {"Metering mode", "Spot"},
        {"Exposure mode", "Manual"}, {"Latitude", "48.500000° N"}, {"Altitude", "-12.5 m"},
        {"Direction", "90.000000° T"}}},
      {"a position alone", "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=2.25 -GPSLongitudeRef=E", "-|-|-|-|-",
       {{"Latitude", "48.500000° N"}, {"Longitude", "2.250000° E"}, {"Altitude", ""}, {"Direction", ""}}},
      // As every photo of some cameras' GPS carries it: the reference, and no altitude.
      {"an altitude reference alone, west and south",
       "-GPSLatitude=33.8568 -GPSLatitudeRef=S -GPSLongitude=3.724753 -GPSLongitudeRef=W -GPSAltitudeRef#=0 "
       "-FocalLength=4.2",
       "-|4.2 mm|-|-|-",
       {{"Latitude", "33.856800° S"}, {"Longitude", "3.724753° W"}, {"Altitude", ""}, {"Direction", ""}}},
      {"an altitude of 0 stated", "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSAltitude=0 -GPSAltitudeRef#=0", "-|-|-|-|-",
       {{"Altitude", "0.0 m"}}},
      {"a direction reference alone",
       "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSImgDirectionRef=M", "-|-|-|-|-", {{"Direction", ""}}},
      {"a direction of 0 stated", "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSImgDirection=0 -GPSImgDirectionRef=T",
       "-|-|-|-|-", {{"Direction", "0.000000° T"}}},
      // Each value shows where the photo states it, whichever others it states.
      {"a longitude reference alone", "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitudeRef=E", "-|-|-|-|-",
       {{"GPS", ""}, {"Latitude", "48.500000° N"}, {"Longitude", ""}}},
      {"on the equator", "-GPSLatitude=0 -GPSLatitudeRef=N -GPSLongitude=2.25 -GPSLongitudeRef=E", "-|-|-|-|-",
       {{"GPS", ""}, {"Latitude", "0.000000° N"}, {"Longitude", "2.250000° E"}}},
      {"a longitude and an altitude without a latitude, nor a version",
       "-GPSLongitude=2.25 -GPSLongitudeRef=E -GPSAltitude=12.5 -GPSAltitudeRef#=0 -GPSVersionID=", "-|-|-|-|-",
       {{"GPS", ""}, {"Latitude", ""}, {"Longitude", "2.250000° E"}, {"Altitude", "12.5 m"}, {"Direction", ""}}},
      {"a direction alone", "-GPSImgDirection=270 -GPSImgDirectionRef=M", "-|-|-|-|-",
       {{"GPS", ""}, {"Latitude", ""}, {"Longitude", ""}, {"Altitude", ""}, {"Direction", "270.000000° M"}}},
      {"references alone", "-GPSLatitudeRef=N -GPSLongitudeRef=E -GPSAltitudeRef#=0 -GPSImgDirectionRef=T",
       "-|-|-|-|-", {{"GPS", "None"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string make = std::string(bwtest::kConvert) + " -size 96x64 gradient:red-blue " + bwtest::Quote(photo);
    const std::string tag = "exiftool -q -overwrite_original " + std::string(c.tags) + " " + bwtest::Quote(photo);
    ASSERT_EQ(bwtest::Run(make).exit_code, 0);
    ASSERT_EQ(bwtest::Run(tag).exit_code, 0);
    TPxBitmap picture;
    auto io = TPxImageIO::CreateFromBitmap(&picture);
    io->LoadFromFile(photo);
    ASSERT_FALSE(io->Aborting()) << io->LastFailureReason();
    ASSERT_TRUE(io->Params().EXIF_HasEXIFData());
    const auto captions = ExifViewCaptions(io->Params(), QLocale::c());
    EXPECT_EQ(QStringList(captions.begin(), captions.end()).join("|").toStdString(), c.captions);
    std::map<QString, std::string> shown;
    for (const TExifRow& row : ExifTableRows(io->Params(), photo, QLocale::c()))
      shown[row.Key] = row.Value.toStdString();
    for (const auto& [key, value] : c.values) EXPECT_EQ(shown[key], value) << key.toStdString();
  }
}

// The summary's texts for field values as a reader leaves them: what the photo does not
// state is not shown, a hemisphere is said once, the flash by its bits, a focal length with
// its decimal.
TEST(ExifSummary, FieldValuesGiveTheirTexts) {
  const auto gps = [](TIOParamsVals& p) {
    p.SetEXIF_GPSLatitude(40.416775);
    p.SetEXIF_GPSLongitude(2.5);
  };
  const struct {
    const char* what;
    std::function<void(TIOParamsVals&)> set;
    QString key;  // a row of the table, or "caption N" of the one-row view
    const char* text;
  } cases[] = {
      {"an altitude reference alone", [&](TIOParamsVals& p) { gps(p); p.SetEXIF_GPSAltitudeRef("0"); }, "Altitude", ""},
      {"a reference below sea level alone", [&](TIOParamsVals& p) { gps(p); p.SetEXIF_GPSAltitudeRef("1"); }, "Altitude", ""},
      {"an altitude", [&](TIOParamsVals& p) { gps(p); p.SetEXIF_GPSAltitudeRef("0"); p.SetEXIF_GPSAltitude(667.3); },
       "Altitude", "667.3 m"},
      {"below sea level", [&](TIOParamsVals& p) { gps(p); p.SetEXIF_GPSAltitudeRef("1"); p.SetEXIF_GPSAltitude(28); },
       "Altitude", "-28.0 m"},
      {"sea level as the file states it",
       [&](TIOParamsVals& p) { gps(p); p.SetEXIF_GPSAltitudeRef("0"); p.fEXIF_GPSTagsStated = 1u << 6; }, "Altitude",
       "0.0 m"},
      // Each GPS value on its own: a reference alone states none, a 0 the file states is one.
      {"a longitude reference alone", [](TIOParamsVals& p) { p.SetEXIF_GPSLatitude(40.4); p.SetEXIF_GPSLongitudeRef("E"); },
       "Longitude", ""},
      {"the equator as the file states it",
       [](TIOParamsVals& p) { p.SetEXIF_GPSLatitudeRef("N"); p.fEXIF_GPSTagsStated = 1u << 2; }, "Latitude", "0.000000° N"},
      {"the equator set in signed degrees", [](TIOParamsVals& p) { p.SetEXIF_GPSLatitude(0); }, "Latitude", "0.000000° N"},
      {"a longitude without a latitude", [](TIOParamsVals& p) { p.SetEXIF_GPSLongitude(2.5); }, "Longitude", "2.500000° E"},
      {"no latitude beside a longitude", [](TIOParamsVals& p) { p.SetEXIF_GPSLongitude(2.5); }, "Latitude", ""},
      {"an altitude alone", [](TIOParamsVals& p) { p.SetEXIF_GPSAltitudeRef("0"); p.SetEXIF_GPSAltitude(12); }, "Altitude",
       "12.0 m"},
      {"a direction alone", [](TIOParamsVals& p) { p.SetEXIF_GPSImgDirectionRef("T"); p.SetEXIF_GPSImgDirection(90); },
       "Direction", "90.000000° T"},
      {"references alone",
       [](TIOParamsVals& p) {
         p.SetEXIF_GPSLatitudeRef("N");
         p.SetEXIF_GPSLongitudeRef("E");
         p.SetEXIF_GPSAltitudeRef("0");
         p.SetEXIF_GPSImgDirectionRef("T");
       },
       "GPS", "None"},
      {"a western longitude", [](TIOParamsVals& p) { p.SetEXIF_GPSLatitude(40.416775); p.SetEXIF_GPSLongitude(-3.724753); },
       "Longitude", "3.724753° W"},
      {"an eastern longitude", [](TIOParamsVals& p) { p.SetEXIF_GPSLatitude(40.4); p.SetEXIF_GPSLongitude(3.724753); },
       "Longitude", "3.724753° E"},
      {"a southern latitude", [](TIOParamsVals& p) { p.SetEXIF_GPSLatitude(-33.8568); }, "Latitude", "33.856800° S"},
      {"a latitude without its reference",
       [](TIOParamsVals& p) { p.SetEXIF_GPSLatitudeDegrees(12); p.SetEXIF_GPSLatitudeMinutes(30); }, "Latitude",
       "12.500000°"},
      {"flash 9", [](TIOParamsVals& p) { p.SetEXIF_Flash(9); }, "Flash", "On, Fired"},
      {"flash 6", [](TIOParamsVals& p) { p.SetEXIF_Flash(6); }, "Flash", "Did not fire, Return detected"},
      {"flash 7", [](TIOParamsVals& p) { p.SetEXIF_Flash(7); }, "Flash", "Fired, strobe light detected"},
      {"flash 0x5D", [](TIOParamsVals& p) { p.SetEXIF_Flash(0x5D); }, "Flash",
       "Auto, Fired, Red-eye reduction, Return not detected"},
      {"focal length 4.2", [](TIOParamsVals& p) { p.SetEXIF_FocalLength(4.2); }, "caption 1", "4.2 mm"},
      {"focal length 50", [](TIOParamsVals& p) { p.SetEXIF_FocalLength(50); }, "caption 1", "50 mm"},
      {"focal length 18.04", [](TIOParamsVals& p) { p.SetEXIF_FocalLength(18.04); }, "caption 1", "18 mm"},
      {"focal length 5.96", [](TIOParamsVals& p) { p.SetEXIF_FocalLength(5.96); }, "caption 1", "6 mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TIOParamsVals p;
    c.set(p);
    std::map<QString, QString> shown;
    for (const TExifRow& row : ExifTableRows(p, "photo.jpg", QLocale::c())) shown[row.Key] = row.Value;
    const auto captions = ExifViewCaptions(p, QLocale::c());
    for (size_t i = 0; i < captions.size(); ++i) shown["caption " + QString::number(i)] = captions[i];
    ASSERT_EQ(shown.count(c.key), 1u) << c.key.toStdString();
    EXPECT_EQ(shown[c.key].toStdString(), c.text);
  }
}

// Every flash value of the standard's bits, written by exiftool into a photo and read back by
// the viewer's reader, shows as exiftool names it, but for the six the viewer has its own
// names for (checked above); those exiftool calls unknown are still described, never a bare
// number.
TEST(ExifSummary, TheFlashReadsAsExiftoolNamesIt) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert, "exiftool"}));
  bwtest::TempDir folder;
  const std::string base = folder.file("base.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 16x16 xc:gray " + bwtest::Quote(base)).exit_code, 0);
  constexpr int kValues = 0x60;
  const std::set<int> kOwnNames = {0, 1, 5, 7, 8, 16};
  // One exiftool run writes them all: a command per value.
  std::ostringstream commands;
  for (int v = 0; v < kValues; ++v)
    commands << "-ExifIFD:Flash#=" << v << "\n-o\n" << folder.file("flash" + std::to_string(v) + ".jpg") << "\n"
             << base << "\n-execute\n";
  bwtest::WriteFileText(folder.file("commands.txt"), commands.str());
  ASSERT_EQ(bwtest::Run("exiftool -q -@ " + bwtest::Quote(folder.file("commands.txt"))).exit_code, 0);
  std::map<int, std::string> named;
  {
    std::istringstream lines(bwtest::Run("exiftool -T -FileName -Flash " + bwtest::Quote(folder.path().string()) +
                                         "/flash*.jpg").out);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      named[std::stoi(line.substr(5))] = line.substr(tab + 1);
    }
  }
  ASSERT_EQ(named.size(), size_t(kValues)) << "exiftool read back fewer photos than it wrote";
  for (const auto& [value, text] : named) {
    SCOPED_TRACE("flash " + std::to_string(value) + ", exiftool: " + text);
    TPxBitmap picture;
    auto io = TPxImageIO::CreateFromBitmap(&picture);
    io->LoadFromFile(folder.file("flash" + std::to_string(value) + ".jpg"));
    ASSERT_FALSE(io->Aborting()) << io->LastFailureReason();
    ASSERT_EQ(io->Params().EXIF_Flash(), value);
    std::string shown;
    for (const TExifRow& row : ExifTableRows(io->Params(), "photo.jpg", QLocale::c()))
      if (row.Key == "Flash") shown = row.Value.toStdString();
    if (kOwnNames.count(value)) {
      EXPECT_EQ(shown, FlashText(value).toStdString());
    } else if (text.rfind("Unknown", 0) == 0) {
      EXPECT_FALSE(shown.empty());
      EXPECT_NE(shown, std::to_string(value));
    } else {
      EXPECT_EQ(shown, text);
    }
  }
}

// A value too long for its room is cut after a whole word, with an ellipsis; a value that
// fits stays whole; nothing is ever cut within a word.
TEST(ExifSummary, ValuesAreCutAfterAWholeWord) {
  const QFontMetrics m(QApplication::font());
  const QString flash = "Auto, Fired, Red-eye reduction, Return not detected";
  const QString dots(QChar(0x2026));
  const auto width = [&](const QString& t) { return m.horizontalAdvance(t); };
  const struct {
    QString text;
    int room;
    QString shown;
  } cases[] = {
      {flash, width(flash), flash},
      {flash, width(flash) - 1, "Auto, Fired, Red-eye reduction, Return not" + dots},
      {flash, width("Auto, Fired, Red-eye reduction" + dots), "Auto, Fired, Red-eye reduction" + dots},
      {flash, width("Auto, Fired, Red-eye reduction" + dots) - 1, "Auto, Fired, Red-eye" + dots},
      {flash, width("Auto, Fired" + dots), "Auto, Fired" + dots},
      {flash, width("Auto" + dots), "Auto" + dots},
      {flash, width("Auto" + dots) - 1, dots},
      {"Multi-segment", width("Multi-segment") - 1, dots},
      {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ElideAtWordEnd(c.text, m, c.room), c.shown) << c.text.toStdString() << " in " << c.room;
}

// The table's delegate cuts a value by the room its cell gives the text, as drawn.
TEST(ExifSummary, TheDelegateCutsByTheCellsRoom) {
  QTreeWidget table;
  table.setColumnCount(1);
  table.setHeaderHidden(true);
  auto* delegate = new TWordElideDelegate(&table);
  table.setItemDelegateForColumn(0, delegate);
  const QString flash = "Auto, Fired, Red-eye reduction, Return not detected";
  auto* item = new QTreeWidgetItem(&table, QStringList{flash});
  for (int width : {120, 180, 600}) {
    SCOPED_TRACE(width);
    table.resize(width, 80);
    table.show();
    QCoreApplication::processEvents();
    const QModelIndex index = table.indexFromItem(item, 0);
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.widget = &table;
    option.rect = table.visualRect(index);
    const QString shown = delegate->ShownText(option, index);
    EXPECT_LE(option.fontMetrics.horizontalAdvance(shown), option.rect.width()) << shown.toStdString();
    if (shown == flash) {
      EXPECT_EQ(width, 600);
      continue;
    }
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    const QString kept = shown.chopped(1);
    EXPECT_TRUE(flash.startsWith(kept)) << shown.toStdString();
    EXPECT_TRUE(kept.isEmpty() || flash[kept.size()] == ',' || flash[kept.size()] == ' ') << shown.toStdString();
  }
}

}  // namespace
