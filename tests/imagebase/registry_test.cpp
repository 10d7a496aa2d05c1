/*
 * Tests the table of file formats: which records it starts with, how a lookup by type or by
 * extension picks one, and how the dialog masks, the loadable names and the GIF capability follow
 * from the records. The tests work on one list shared by the whole process, so the fixture
 * rebuilds it around each test. Plug-in records are built by PluginRecord and handed to
 * RegisterFileFormat, which takes ownership. The later tests then look at what such a change does
 * to the lookups and the masks.
 */
#include <gtest/gtest.h>

#include <string>

#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "platform/pximage/global_settings.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFileFormats(); }
  // A test may end with the table freed or trimmed; rebuilding here too leaves the built-in
  // records for whatever runs next in this process.
  void TearDown() override { InitFileFormats(); }
};

Boolean PluginTry(TStream&, Integer) { return true; }

// Gives the record a reader and leaves the writer at its default. The extension string goes in
// unchecked, so tests can pass doubled or trailing semicolons.
std::unique_ptr<TPxFileFormatInfo> PluginRecord(Integer type, const char* extensions) {
  auto info = std::make_unique<TPxFileFormatInfo>();
  info->FileType = type;
  info->FullName = "Plug-in";
  info->Extensions = extensions;
  info->ReadFunction = BuiltinReadMarker;
  info->TryFunction = PluginTry;
  return info;
}

// Order counts, not only membership: the readable mask is built in this order, and its test
// expects TIFF, GIF and JPEG extensions first.
TEST_F(RegistryTest, BuiltInTableIsInRegistrationOrder) {
  const std::vector<Integer> expected{ftTIFF, ftGIF, ftJPEG, ftPCX, ftBMP, ftRawPixels, ftICO,
                                      ftCUR, ftPNG, ftDICOM, ftWMF, ftEMF, ftTGA, ftPXM, ftWBMP,
                                      ftJP2, ftJ2K, ftPS, ftPDF, ftDCX, ftCameraRAW, ftPSD,
                                      ftVectorObjects, ftLayers, ftLayersAndObjects, ftHDPhoto};
  std::vector<Integer> got;
  for (const auto& info : FileFormats()) got.push_back(info->FileType);
  // HD Photo comes last; its codec library is one the build requires, so it always loads.
  EXPECT_EQ(got, expected);
  for (const auto& info : FileFormats()) {
    EXPECT_TRUE(info->InternalFormat);
    // Built-in records share one marker as their try function, so comparing the address is enough.
    EXPECT_EQ(info->TryFunction, &BuiltinTryMarker);
  }
}

TEST_F(RegistryTest, RecordsCarryNameCapabilitiesAndDialogPage) {
  struct Case { Integer type; const char* name; bool read; bool write; TPreviewParams page; };
  const Case cases[] = {
      {ftTIFF, "TIFF Bitmap", true, true, {ppTIFF}},
      {ftCUR, "Windows Cursor", true, false, {}},
      {ftDICOM, "DICOM Bitmap", true, false, {}},
      {ftPS, "PostScript Level 2", false, true, {}},
      {ftPDF, "Adobe PDF", false, true, {}},
      {ftJ2K, "JPEG2000 Code Stream", true, true, {ppJ2000}},
      {ftPXM, "Portable Pixmap, GrayMap, BitMap", true, true, {}},
  };
  for (const Case& c : cases) {
    const TPxFileFormatInfo* info = FindFormatByType(c.type);
    ASSERT_NE(info, nullptr) << c.type;
    EXPECT_EQ(info->FullName, c.name);
    // A capability is the presence of a function pointer: PostScript and PDF have only a writer,
    // cursor and DICOM only a reader.
    EXPECT_EQ(info->ReadFunction != nullptr, c.read) << c.name;
    EXPECT_EQ(info->WriteFunction != nullptr, c.write) << c.name;
    EXPECT_EQ(info->DialogPage, c.page) << c.name;
  }
  // The media types have codes but no record in the table, and 4096 stays free until a test
  // registers a plug-in under it.
  for (Integer none : {ftUnknown, ftAVI, ftWMV, ftOtherMedia, 4096})
    EXPECT_EQ(FindFormatByType(none), nullptr) << none;
}

TEST_F(RegistryTest, FindByExtensionIgnoresCaseAndOneLeadingDot) {
  struct Case { const char* ext; Integer type; };
  // One dot is stripped and the rest must equal a whole extension: "..jpg" leaves ".jpg", which
  // matches nothing, and neither "jp" nor "jpgx" finds "JPG". Empty input must not land on raw
  // pixels, the record without extensions.
  const Case cases[] = {
      {".JPG", ftJPEG}, {"jpg", ftJPEG}, {"Jpg", ftJPEG}, {".jif", ftJPEG},
      {"tiff", ftTIFF}, {".XIF", ftTIFF}, {"v2", ftDICOM}, {".Nef", ftCameraRAW},
      {"pbm", ftPXM}, {"J2C", ftJ2K}, {".eps", ftPS},
      {"", ftUnknown}, {".", ftUnknown}, {"..jpg", ftUnknown}, {"jp", ftUnknown},
      {"jpgx", ftUnknown}, {"avi", ftUnknown}, {";", ftUnknown},
  };
  for (const Case& c : cases) {
    const TPxFileFormatInfo* info = FindFormatByExtension(c.ext);
    EXPECT_EQ(info ? info->FileType : ftUnknown, c.type) << c.ext;
  }
}

TEST_F(RegistryTest, ExtensionsByIndexAndCount) {
  EXPECT_EQ(GetFormatExtension(ftTIFF, 0), "TIF");
  EXPECT_EQ(GetFormatExtension(ftTIFF, 5), "XIF");
  // TIFF has six extensions, so 0 to 5 are valid. An index outside that range gives an empty
  // string, as does a type without a record.
  EXPECT_EQ(GetFormatExtension(ftTIFF, 6), "");
  EXPECT_EQ(GetFormatExtension(ftTIFF, -1), "");
  EXPECT_EQ(GetFormatExtension(ftAVI, 0), "");
  EXPECT_EQ(CountFormatExtensions(ftTIFF), 6);
  EXPECT_EQ(CountFormatExtensions(ftRawPixels), 0);
  EXPECT_EQ(CountFormatExtensions(ftCameraRAW), 13);
  EXPECT_EQ(CountFormatExtensions(ftAVI), 0);
}

TEST_F(RegistryTest, CountStopsAtAnEmptyPiece) {
  RegisterFileFormat(PluginRecord(4096, "AAA;;BBB"));
  // Counting ends at the first empty piece, but indexing does not skip it: 0 is AAA, 1 is the
  // empty piece and 2 is BBB. The count is therefore no upper bound for a valid index.
  EXPECT_EQ(CountFormatExtensions(4096), 1);
  EXPECT_EQ(GetFormatExtension(4096, 2), "BBB");
}

// The added semicolons let the first and last entries match like the others and force whole-entry
// matches: "jp" is not found in "*.jpg". The comparison is case-sensitive, so pass lower case.
bool MaskHas(const std::string& mask, const std::string& ext) {
  return (";" + mask + ";").find(";*." + ext + ";") != std::string::npos;
}

TEST_F(RegistryTest, WritableMaskListsOnlyWritableFormats) {
  std::string mask;
  // The flags select, in order, readable formats, writable formats and media extensions.
  ListSupportedExtensions(false, true, false, mask);
  for (const char* absent : {"cur", "dcm", "wmf", "emf", "nef", "crw", "sr2"})
    EXPECT_FALSE(MaskHas(mask, absent)) << absent;
  for (const char* present : {"ps", "eps", "pdf", "tif", "jpg", "dcx"})
    EXPECT_TRUE(MaskHas(mask, present)) << present;
}

TEST_F(RegistryTest, ReadableMaskStartsWithTiffAndSkipsWriteOnlyFormats) {
  std::string mask;
  ListSupportedExtensions(true, false, false, mask);
  // rfind with start 0 is a prefix test. The extensions are lower-cased for the mask, although the
  // record holds "TIF".
  EXPECT_EQ(mask.rfind("*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif;*.gif;*.jpg;", 0), 0u) << mask;
  EXPECT_TRUE(MaskHas(mask, "cur"));
  EXPECT_FALSE(MaskHas(mask, "ps"));
  EXPECT_FALSE(MaskHas(mask, "pdf"));
  EXPECT_NE(mask.back(), ';');
}

TEST_F(RegistryTest, MediaPartOfTheMask) {
  // Old content must be replaced, not appended to.
  std::string mask = "stale";
  ListSupportedExtensions(false, false, true, mask);
  // Without the readable flag the media part is AVI alone; with it the MPEG and WMV entries
  // follow.
  EXPECT_EQ(mask, "*.avi");
  ListSupportedExtensions(true, false, true, mask);
  // The expected tail has 31 characters: four entries of 6 and one of 7, each counted with its
  // leading semicolon.
  EXPECT_EQ(mask.substr(mask.size() - 31), ";*.avi;*.mpe;*.mpg;*.mpeg;*.wmv");
  // A freed table stays empty when it is next used, while the media entries survive because they
  // do not come from records.
  FreeFileFormats();
  ListSupportedExtensions(true, true, false, mask);
  EXPECT_EQ(mask, "");
  ListSupportedExtensions(true, true, true, mask);
  EXPECT_EQ(mask, "*.avi;*.mpe;*.mpg;*.mpeg;*.wmv");
}

TEST_F(RegistryTest, PluginTrailingSeparatorAddsNoEmptyMaskEntry) {
  FreeFileFormats();
  RegisterFileFormat(PluginRecord(4096, "ABC;"));
  std::string mask;
  ListSupportedExtensions(true, false, false, mask);
  EXPECT_EQ(mask, "*.abc");
}

TEST_F(RegistryTest, UnregisteringRawLetsAPluginAnswerForItsExtensions) {
  // The built-in RAW record has to go first, since a built-in wins over a plug-in that lists the
  // same extension.
  UnregisterFileFormat(ftCameraRAW);
  EXPECT_EQ(FindFormatByType(ftCameraRAW), nullptr);
  EXPECT_EQ(FindFormatByExtension("nef"), nullptr);
  UnregisterFileFormat(ftCameraRAW);  // harmless a second time
  RegisterFileFormat(PluginRecord(4096, "NEF;CR2"));
  const TPxFileFormatInfo* info = FindFormatByExtension(".NEF");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->FileType, 4096);
  EXPECT_FALSE(info->InternalFormat);
  // Both lookups return the same stored record, not copies.
  EXPECT_EQ(FindFormatByType(4096), info);
}

TEST_F(RegistryTest, PluginNeverShadowsABuiltInExtension) {
  // The plug-in claims JPG as well, but answers only for XYZ, which no built-in has.
  RegisterFileFormat(PluginRecord(4096, "JPG;XYZ"));
  EXPECT_EQ(FindFormatByExtension("jpg")->FileType, ftJPEG);
  EXPECT_EQ(FindFormatByExtension("xyz")->FileType, 4096);
  UnregisterFileFormat(4096);
  EXPECT_EQ(FindFormatByExtension("xyz"), nullptr);
}

TEST_F(RegistryTest, LoadableFileNames) {
  struct Case { const char* name; bool accept_media; bool loadable; };
  // No file is created for these names, so the answer rests on the text of the name alone.
  const Case cases[] = {
      {"/photos/a.jpg", false, true},
      {"/photos/A.JPEG", false, true},
      {"/photos/scan.TiF", false, true},
      {"/photos/clip.MPG", false, false},
      {"/photos/clip.MPG", true, true},
      {"/photos/clip.wmv", true, true},
      {"/photos/clip.avi", false, false},
      {"/photos/page.ps", true, false},     // written, never read
      {"/photos/page.pdf", false, false},
      {"/photos/README", true, false},      // no extension
      {"/photos.jpg/README", false, false}, // the folder's dot is not the file's
      {"/photos/name.", true, false},
      {"/photos/.png", false, true},        // a dot file named after its type
      {"/photos/.bashrc", true, false},
      {"/photos/raw.nef", false, true},
      {"", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsLoadableFileName(c.name, c.accept_media), c.loadable)
        << c.name << " media=" << c.accept_media;
}

TEST_F(RegistryTest, GlobalSettingsHoldTheList) {
  // The settings hold the list as an untyped pointer, so only the address can be compared.
  EXPECT_EQ(PxGlobalSettings().FileFormats, static_cast<void*>(&FileFormats()));
}

void NoGifDecode(TStream&, Integer, Integer, Boolean, Byte*) {}
void NoGifEncode(TStream&, Integer, Integer, Boolean, const Byte*, Integer) {}

TEST_F(RegistryTest, GifCapabilityFollowsTheLzwCoders) {
  (void)FindFormatByType(ftGIF);  // the layer's own set-up is done before the coders are saved
  TPxGlobalSettings& settings = PxGlobalSettings();
  // The coders live in the global settings, which the fixture does not put back, so the test saves
  // and restores them itself.
  const auto saved_decoder = settings.DefGIF_LZWDECOMPFUNC;
  const auto saved_encoder = settings.DefGIF_LZWCOMPFUNC;
  struct Case { TGIFLZWDecompFunc decoder; TGIFLZWCompFunc encoder; bool read; bool write; };
  const Case cases[] = {
      {NoGifDecode, NoGifEncode, true, true},
      {nullptr, NoGifEncode, false, true},
      {NoGifDecode, nullptr, true, false},
      {nullptr, nullptr, false, false},
  };
  for (const Case& c : cases) {
    settings.DefGIF_LZWDECOMPFUNC = c.decoder;
    settings.DefGIF_LZWCOMPFUNC = c.encoder;
    // The record takes up changed coders through this call: the decoder decides the reader and the
    // encoder the writer, independently of each other.
    SyncGifFormatCapability();
    const TPxFileFormatInfo* gif = FindFormatByType(ftGIF);
    EXPECT_EQ(gif->ReadFunction, c.read ? &BuiltinReadMarker : nullptr);
    EXPECT_EQ(gif->WriteFunction, c.write ? &BuiltinWriteMarker : nullptr);
    EXPECT_EQ(IsLoadableFileName("a.gif", false), c.read);
  }
  settings.DefGIF_LZWDECOMPFUNC = saved_decoder;
  settings.DefGIF_LZWCOMPFUNC = saved_encoder;
  UnregisterFileFormat(ftGIF);
  SyncGifFormatCapability();  // no GIF record: nothing to do
  EXPECT_EQ(FindFormatByType(ftGIF), nullptr);
}

TEST_F(RegistryTest, InitRebuildsTheTableAfterChanges) {
  UnregisterFileFormat(ftJPEG);
  RegisterFileFormat(PluginRecord(4096, "XYZ"));
  // Init replaces the table instead of adding to it: removed built-ins return and plug-ins are
  // dropped. The fixture depends on this.
  InitFileFormats();
  EXPECT_NE(FindFormatByType(ftJPEG), nullptr);
  EXPECT_EQ(FindFormatByType(4096), nullptr);
}

}  // namespace
