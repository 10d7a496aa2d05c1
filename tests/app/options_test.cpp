/*
 * Exercises the TOptions singleton against a settings file in a ConfigFolder that the tests make
 * before they ask for the singleton. Setters change values in memory, and FreeOptions brings them
 * to the main section of the file, so tests that check stored values free the singleton before
 * they look. Device sections and the window handle are different: they are expected in the file
 * while the singleton is still alive. Several tests plant or change the file themselves, to pin
 * down how it is read and what is left alone.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/mainwindowhandle.h"
#include "platform/core/exception.h"
#include "platform/core/inifile.h"
#include "platform/core/text.h"
#include "platform/os/userfolders.h"
#include "tests/app/config_folder.h"

namespace {

// Returns the whole file as text, or an empty string when it cannot be opened, since nothing is
// then copied into the stream.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The keys of the main section as the file holds them, in order.
std::vector<std::pair<std::string, std::string>> MainSection(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::istringstream lines(ReadText(path));
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    // getline strips only the line feed, so with CRLF line ends the header comparison would fail
    // and each value would end in a carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Any other header switches collecting off again, which keeps keys of device sections out of
      // the result.
      inside = line == "[Brackwater Options]";
      continue;
    }
    const size_t eq = line.find('=');
    // Splits at the first equals sign only, so "LastFolder=/a=b" gives the value "/a=b". Lines
    // without one are skipped.
    if (inside && eq != std::string::npos) keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return keys;
}

// The comparison is of whole vectors, so a missing key, an extra key or a changed order fails just
// as a wrong value does.
TEST(Options, EveryKeyIsWrittenInOrderWithItsDefault) {
  bwtest::ConfigFolder config;
  TOptions::GetOptions();
  // No setter ran in between, so what is written here are the defaults.
  TOptions::FreeOptions();
  // These two defaults depend on the user's account, so they are asked for at run time.
  const std::string desktop = GetSpecialFolder(CSIDL_DESKTOP);
  const std::string pictures = GetSpecialFolder(CSIDL_MYPICTURES);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"LastFolder", desktop}, {"ReplaceOriginal", "False"}, {"ConvertImages", "True"},
      {"SaveImagesFolder", pictures}, {"ZoomFilter", "0"}, {"StoreDisk", "True"}, {"CacheSize", "50"},
      {"FirstStart", "True"}, {"CheckUpdatesOnStartup", "True"}, {"SaveOriginal", "True"},
      {"SaveFormat", "0"}, {"JpegQuality", "100"}, {"JpegSmooth", "50"}, {"JpegProgressive", "False"},
      {"Gifcolorsnum", "-1"}, {"GifUseTransparentColor", "False"}, {"Gifbackcolor", "0"},
      {"TiffCompression", "7"}, {"TiffJpegCompression", "100"}, {"PngFilter", "5"}, {"PngCompLevel", "5"},
      {"Resize", "False"}, {"DoResizeWidth", "True"}, {"DoResizeHeight", "False"}, {"ResizeWidth", "1024"},
      {"ResizeHeight", "1024"}, {"ResizeSizeMode", "0"}, {"ResizeFilter", "10"}, {"ResizeKeepRatio", "True"},
      {"ResizeSmallImagesNot", "True"}, {"Maximized", "True"}, {"WTop", "0"}, {"WLeft", "0"},
      {"WHeight", "658"}, {"WWidth", "1040"},
  };
  // "Handle" stands where the start first wrote it; the settings follow in their order.
  auto written = MainSection(config.IniFile());
  const auto handle = std::find(written.begin(), written.end(), std::pair<std::string, std::string>("Handle", "0"));
  // Must stop the test here, because erasing the end iterator would be undefined behaviour.
  ASSERT_NE(handle, written.end());
  written.erase(handle);
  EXPECT_EQ(written, expected);
}

TEST(Options, TheFolderChainIsCreatedAndNamed) {
  bwtest::ConfigFolder config;
  TOptions* options = TOptions::GetOptions();
  EXPECT_EQ(options->AppDataFolder(), config.path().string() + "/Brackwater/");
  EXPECT_EQ(options->TemplateDataFolder(), config.path().string() + "/Brackwater/Templates/");
  EXPECT_EQ(options->IniFileName(), config.IniFile());
  // Checking the deepest folder is enough, as it cannot exist without its parents.
  EXPECT_TRUE(std::filesystem::is_directory(options->TemplateDataFolder()));
  EXPECT_EQ(options->AppPath().back(), '/');
}

TEST(Options, HandleIsPublishedWhileAliveAndClearedAfter) {
  bwtest::ConfigFolder config;
  TOptions::GetOptions();
  // A second reader opens the file while the singleton lives, so the handle must already be on
  // disk. The empty default tells a missing key from a stored "0".
  const std::string running = TIniFile(config.IniFile()).ReadString(kOptionsSection, kHandleKey, "");
  EXPECT_EQ(running, IntToStr(MainWindowHandle()));
  EXPECT_NE(running, "0");
  TOptions::FreeOptions();
  EXPECT_EQ(TIniFile(config.IniFile()).ReadString(kOptionsSection, kHandleKey, ""), "0");
}

TEST(Options, ChangedValuesRoundTrip) {
  bwtest::ConfigFolder config;
  {
    TOptions* o = TOptions::GetOptions();
    o->SetLastFolder("/home/anna/Fotos/Urlaub \u00e9t\u00e9");
    o->SetSaveImagesFolder("/tmp/out");
    o->SetZoomFilter(rfLanczos3);
    o->SetJpegQuality(77);
    o->SetSavingFormat(ifPSD);
    o->SetGIFTransparentColor(0xFF000005);
    o->SetWindowMaximed(false);
    o->SetWindowLeft(-8);
    o->SetDeleteConfirmed(true);
    // Freeing and then asking again forces the values below to come from the file, not from the
    // old object.
    TOptions::FreeOptions();
  }
  TOptions* o = TOptions::GetOptions();
  EXPECT_EQ(o->LastFolder(), "/home/anna/Fotos/Urlaub \u00e9t\u00e9");
  EXPECT_EQ(o->SaveImagesFolder(), "/tmp/out");
  EXPECT_EQ(o->ZoomFilter(), rfLanczos3);
  EXPECT_EQ(o->JpegQuality(), 77);
  EXPECT_EQ(o->SavingFormat(), ifPSD);
  EXPECT_EQ(o->GIFTransparentColor(), 0xFF000005u);
  EXPECT_FALSE(o->WindowMaximed());
  EXPECT_EQ(o->WindowLeft(), -8);
  EXPECT_FALSE(o->DeleteConfirmed());  // never stored
  // The colour is stored as a signed 32-bit number: 0xFF000005 is 4278190085, and less 4294967296
  // that is -16777211. Reading has to turn it back into the same unsigned value.
  EXPECT_NE(ReadText(config.IniFile()).find("Gifbackcolor=-16777211"), std::string::npos);
}

TEST(Options, ASnapshotKeepsTheSettingsAsTheyWereAndWritesNothing) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetLastFolder("/home/anna/Fotos");
  o->SetJpegQuality(77);
  o->SetSavingFormat(ifPNG);
  o->SetGIFTransparentColor(0xFF000005);
  o->SetResize(true);
  o->SetResizeWidth(640);
  o->SetDeleteConfirmed(true);
  const std::shared_ptr<const TOptions> snapshot = o->Snapshot();
  // Each setting checked below gets a different value now, so a snapshot that shared state with
  // the singleton would show it.
  o->SetLastFolder("/elsewhere");
  o->SetJpegQuality(20);
  o->SetSavingFormat(ifTIFF);
  o->SetGIFTransparentColor(7);
  o->SetResize(false);
  o->SetResizeWidth(10);
  o->SetDeleteConfirmed(false);
  EXPECT_EQ(snapshot->LastFolder(), "/home/anna/Fotos");
  EXPECT_EQ(snapshot->JpegQuality(), 77);
  EXPECT_EQ(snapshot->SavingFormat(), ifPNG);
  EXPECT_EQ(snapshot->GIFTransparentColor(), 0xFF000005u);
  EXPECT_TRUE(snapshot->Resize());
  EXPECT_EQ(snapshot->ResizeWidth(), 640);
  EXPECT_TRUE(snapshot->DeleteConfirmed());
  EXPECT_EQ(snapshot->IniFileName(), o->IniFileName());

  // The singleton already holds values that are not in the file, so a write caused by dropping a
  // snapshot would change this text.
  const std::string before = ReadText(config.IniFile());
  auto dropped = o->Snapshot();
  dropped.reset();
  EXPECT_EQ(ReadText(config.IniFile()), before);
  TOptions::FreeOptions();
  // The file gets the singleton's own last value, not the 77 that the snapshot still holds.
  EXPECT_EQ(TIniFile(config.IniFile()).ReadString(kOptionsSection, "JpegQuality", ""), "20");
}

TEST(Options, ValuesAreReadInAnyCaseOrAsNumbersAndMalformedOnesFallBack) {
  struct Case {
    const char* key;
    const char* text;
    // Wraps the getter, so that flags, integers and enums fit in one table and compare as text.
    std::function<std::string(TOptions&)> read;
    const char* expected;
  };
  auto flag = [](bool (TOptions::*get)() const) {
    return [get](TOptions& o) { return std::string((o.*get)() ? "true" : "false"); };
  };
  auto number = [](auto get) { return [get](TOptions& o) { return IntToStr(Int64((o.*get)())); }; };
  // Fallbacks are the defaults from the first test. "12x" gives 50 and not 12, so the whole text
  // must be a number, though spaces around it are accepted. SaveFormat 9 gives 0 and
  // TiffCompression 12 gives 7, so a number out of range is dropped, not moved to the nearest
  // limit. For flags, any case of the words works and 2 counts as true.
  const Case cases[] = {
      {"ReplaceOriginal", "TRUE", flag(&TOptions::ReplaceOriginalImages), "true"},
      {"ReplaceOriginal", "tRuE", flag(&TOptions::ReplaceOriginalImages), "true"},
      {"ReplaceOriginal", "2", flag(&TOptions::ReplaceOriginalImages), "true"},
      {"ConvertImages", "0", flag(&TOptions::ConvertImages), "false"},
      {"ConvertImages", "false", flag(&TOptions::ConvertImages), "false"},
      {"ConvertImages", "yes", flag(&TOptions::ConvertImages), "true"},  // default
      {"CacheSize", "120", number(&TOptions::CacheSize), "120"},
      {"CacheSize", "12x", number(&TOptions::CacheSize), "50"},
      {"JpegQuality", "300", number(&TOptions::JpegQuality), "100"},
      {"JpegQuality", "", number(&TOptions::JpegQuality), "100"},
      {"SaveFormat", "9", number(&TOptions::SavingFormat), "0"},
      {"ResizeFilter", "13", number(&TOptions::ResizeFilter), "13"},
      {"ResizeFilter", "-1", number(&TOptions::ResizeFilter), "10"},
      {"TiffCompression", "12", number(&TOptions::TIFFCompression), "7"},
      {"WWidth", " 800 ", number(&TOptions::WindowWidth), "800"},
  };
  for (const Case& c : cases) {
    bwtest::ConfigFolder config;
    // GetOptions would create this folder, but the file has to be in place before it runs.
    std::filesystem::create_directories(config.path() / "Brackwater");
    bwtest::WriteFileText(config.IniFile(), std::string("[Brackwater Options]\n") + c.key + "=" + c.text + "\n");
    EXPECT_EQ(c.read(*TOptions::GetOptions()), c.expected) << c.key << "=" << c.text;
  }
}

TEST(Options, TiffCompressionIsShownInTheDialogsOrder) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  const std::pair<TTiffComp, TIOTIFFCompression> mapping[] = {
      {tcNone, ioTIFF_UNCOMPRESSED}, {tcLZW, ioTIFF_LZW}, {tcJpeg, ioTIFF_JPEG},
      {tcRLE, ioTIFF_PACKBITS},      {tcZip, ioTIFF_ZIP}, {tcAdobeZip, ioTIFF_DEFLATE},
  };
  for (const auto& [shown, stored] : mapping) {
    o->SetTiffShowCompression(shown);
    EXPECT_EQ(o->TIFFCompression(), stored);
    EXPECT_EQ(o->TiffShowCompression(), shown);
  }
  // A value outside the mapping is ignored, so the compression is still the one set by the last
  // pair of the loop.
  o->SetTiffShowCompression(TTiffComp(7));
  EXPECT_EQ(o->TIFFCompression(), ioTIFF_DEFLATE);  // unchanged
  // The other direction has no such refusal: a stored compression the dialog does not list comes
  // back as its own number.
  o->SetTIFFCompression(ioTIFF_G3FAX2D);
  EXPECT_EQ(o->TiffShowCompression(), TTiffComp(3));  // the code itself
}

TEST(Options, DeviceSectionsKeepTheirExactNames) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  const std::string names[] = {"Canon EOS 5D Mark II", "Kamera \u00fcber Caf\u00e9", "NO NAME"};
  for (const std::string& name : names) {
    // The flags are the reverse of the defaults for an unknown device, so a section that was not
    // found cannot pass for a stored one.
    o->SetDeviceOptions({name, true, "/home/anna/Import/" + name + "/", false, false, "Ausflug", false});
  }
  // Read back only after all are written, so a section that overwrote another would be noticed.
  for (const std::string& name : names) {
    const TDeviceOptions read = o->GetDeviceOptions(name);
    EXPECT_EQ(read, (TDeviceOptions{name, true, "/home/anna/Import/" + name + "/", false, false, "Ausflug", false}));
  }
  // The singleton has not been freed yet, so device sections must reach the file at once. The
  // match also fixes the first key and the unescaped section name.
  EXPECT_NE(ReadText(config.IniFile()).find("[Kamera \u00fcber Caf\u00e9]\nDeleteAfterImport=True\nDownloadPath="),
            std::string::npos);
}

TEST(Options, AnUnknownDeviceGetsTheDefaults) {
  bwtest::ConfigFolder config;
  const TDeviceOptions read = TOptions::GetOptions()->GetDeviceOptions("Nikon D90");
  // The asked name is returned even though no section exists for it.
  EXPECT_EQ(read, (TDeviceOptions{"Nikon D90", false, GetSpecialFolder(CSIDL_MYPICTURES) + "/Brackwater Imported/",
                                  true, true, "", true}));
}

TEST(Options, AnotherProgramsSectionIsKept) {
  bwtest::ConfigFolder config;
  std::filesystem::create_directories(config.path() / "Brackwater");
  bwtest::WriteFileText(config.IniFile(), "[Agent Options]\nDetectCamera=False\nAutorun=True\n");
  TOptions::GetOptions()->SetDeviceOptions({"CARD", false, "/x/", true, true, "", true});
  {
    // The agent changes its section while the main program runs.
    TIniFile agent(config.IniFile());
    // This key appears after the singleton has loaded the file, so it survives only if the final
    // write does not put back an older copy of the whole file.
    agent.WriteString("Agent Options", "DetectFlash", "True");
    agent.UpdateFile();
  }
  TOptions::FreeOptions();
  const TIniFile ini(config.IniFile());
  EXPECT_EQ(ini.ReadString("Agent Options", "DetectCamera", ""), "False");
  EXPECT_EQ(ini.ReadString("Agent Options", "Autorun", ""), "True");
  EXPECT_EQ(ini.ReadString("Agent Options", "DetectFlash", ""), "True");
  EXPECT_EQ(ini.ReadString("CARD", "DownloadPath", ""), "/x/");
  EXPECT_EQ(ini.ReadString(kOptionsSection, kHandleKey, ""), "0");
}

TEST(Options, OnlyTheSingletonCanBeMade) {
  try {
    TOptions options;
    // Reached only if the constructor does not throw. FAIL records the failure and returns from
    // the test.
    FAIL() << "made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cant create class TOptions");
  }
}

}  // namespace
