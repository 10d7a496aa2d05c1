// The parameter record: every field of a fully set object comes back equal; a record of any
// earlier version brings the fields that version had and leaves the others alone; damaged,
// truncated or newer records are refused and leave the object as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imageio/io/params_stream.h"
#include "tests/codecs/photo/exif_test_values.h"
#include "tests/imagebase/params_test_owner.h"
#include "tests/support/annotation_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<Byte>;

// The fields with a place of their own in the record, each with the first version that has
// it, as the record's layout gives them.
#define RECORD_INTEGERS(X)                                                                                             \
  X(BitsPerSample, 0) X(SamplesPerPixel, 0) X(Width, 0) X(Height, 0) X(DpiX, 0) X(DpiY, 0) X(ImageIndex, 25)           \
  X(ImageCount, 25) X(TIFF_ImageIndex, 0) X(TIFF_PlanarConf, 0) X(TIFF_NewSubfileType, 47) X(TIFF_XPos, 0)            \
  X(TIFF_YPos, 0) X(TIFF_PageNumber, 0) X(TIFF_PageCount, 0) X(TIFF_ImageCount, 4) X(TIFF_Orientation, 6)             \
  X(TIFF_JPEGQuality, 10) X(TIFF_FillOrder, 26) X(TIFF_ZIPCompression, 30) X(TIFF_SubIndex, 31) X(TIFF_GetTile, 40)   \
  X(TIFF_StripCount, 46) X(GIF_ImageIndex, 0) X(GIF_XPos, 0) X(GIF_YPos, 0) X(GIF_DelayTime, 0) X(GIF_WinWidth, 0)    \
  X(GIF_WinHeight, 0) X(GIF_Ratio, 0) X(GIF_ImageCount, 4) X(JPEG_Quality, 0) X(JPEG_Smooth, 0) X(OriginalWidth, 7)   \
  X(OriginalHeight, 7) X(PCX_Version, 0) X(ICO_ImageIndex, 1) X(CUR_ImageIndex, 1) X(CUR_XHotSpot, 1)                 \
  X(CUR_YHotSpot, 1) X(PNG_Compression, 0) X(TGA_XPos, 3) X(TGA_YPos, 3) X(AVI_FrameCount, 6) X(PS_PaperWidth, 14)    \
  X(PS_PaperHeight, 14) X(PDF_PaperWidth, 14) X(PDF_PaperHeight, 14) X(DCX_ImageIndex, 18)                             \
  X(MEDIAFILE_FrameCount, 21) X(BMPRAW_RowAlign, 23) X(BMPRAW_HeaderSize, 23)
// Entries are a field name without its leading f, which the users of the tables paste back on, and
// the first record version that holds it. The 49 of GIF_RAWLoad is the highest version in the
// tables, so a field added to the record needs an entry here with its own first version, or no
// test looks at it.
#define RECORD_FLAGS(X)                                                                                                \
  X(GetThumbnail, 25) X(EnableAdjustOrientation, 38) X(IsResource, 44) X(GIF_FlagTranspColor, 0) X(GIF_Interlaced, 0)  \
  X(GIF_RAWLoad, 49) X(JPEG_OptimalHuffman, 0) X(JPEG_Progressive, 0) X(JPEG_EnableAdjustOrientation, 20)             \
  X(JPEG_GetExifThumbnail, 20) X(BMP_HandleTransparency, 28) X(PNG_Interlaced, 0) X(PSD_LoadLayers, 27)               \
  X(PSD_ReplaceLayers, 34) X(PSD_HasPremultipliedAlpha, 36) X(HDP_Lossless, 41) X(TGA_Compressed, 3)                  \
  X(TGA_GrayLevel, 3) X(RAW_HalfSize, 18) X(RAW_QuickInterpolate, 18) X(RAW_UseAutoWB, 18) X(RAW_UseCameraWB, 18)     \
  X(RAW_FourColorRGB, 18) X(RAW_GetExifThumbnail, 18) X(RAW_AutoAdjustColors, 22)
// Fields of enumeration types. SetEveryField steps them around their range with EnumCount, so a
// type listed here must have one.
#define RECORD_CHOICES(X)                                                                                              \
  X(TIFF_Compression, 0) X(TIFF_PhotometInterpret, 0) X(TIFF_JPEGColorSpace, 16) X(TIFF_ByteOrder, 32)                \
  X(GIF_Action, 12) X(JPEG_ColorSpace, 0) X(JPEG_DCTMethod, 0) X(JPEG_Scale, 1) X(JPEG_CromaSubsampling, 39)          \
  X(J2000_ColorSpace, 8) X(J2000_ScalableBy, 8) X(PCX_Compression, 0) X(BMP_Version, 0) X(BMP_Compression, 0)         \
  X(PNG_Filter, 0) X(DICOM_Range, 48) X(PS_Compression, 14) X(PDF_Compression, 14) X(BMPRAW_ChannelOrder, 23)         \
  X(BMPRAW_Planes, 23) X(BMPRAW_DataFormat, 42)
// Compared with EXPECT_DOUBLE_EQ, unlike the other tables, so a last-digit difference does not
// count.
#define RECORD_REALS(X)                                                                                                \
  X(J2000_Rate, 8) X(DICOM_WindowCenterOffset, 48) X(HDP_ImageQuality, 41) X(TGA_Date, 3) X(TGA_AspectRatio, 3)       \
  X(TGA_Gamma, 3) X(AVI_FrameDelayTime, 6) X(MEDIAFILE_FrameDelayTime, 21) X(RAW_Gamma, 18) X(RAW_Bright, 18)         \
  X(RAW_RedScale, 18) X(RAW_BlueScale, 18)
#define RECORD_TEXTS(X)                                                                                                \
  X(FileName, 0) X(TIFF_DocumentName, 0) X(TIFF_ImageDescription, 0) X(TIFF_PageName, 0) X(GIF_Version, 0)            \
  X(TGA_Descriptor, 3) X(TGA_Author, 3) X(TGA_ImageName, 3) X(PS_Title, 14) X(PDF_Title, 15) X(PDF_Author, 15)         \
  X(PDF_Subject, 15) X(PDF_Keywords, 15) X(PDF_Creator, 15) X(PDF_Producer, 15) X(RAW_Camera, 18)                     \
  X(RAW_ExtraParams, 35)
#define RECORD_COLOURS(X)                                                                                              \
  X(GIF_TranspColor, 0) X(GIF_Background, 0) X(ICO_Background, 3) X(CUR_Background, 3) X(PNG_Background, 0)           \
  X(TGA_Background, 3)
// Compared through Items(), entry by entry, so a lost empty entry is noticed.
#define RECORD_LISTS(X) X(GIF_Comments, 9) X(PNG_TextKeys, 23) X(PNG_TextValues, 23) X(PXM_Comments, 5)

// Distinct values for every field: seed 1 and seed 2 differ from each other and from a
// fresh object's defaults.
void SetEveryField(TIOParamsVals& p, int seed) {
  // An untouched object gives the defaults that flags and choices are counted from.
  const TIOParamsVals fresh;
  // Runs on through integers, reals and colours, so neighbouring fields never share a value and
  // two fields read in the wrong order show up. With seed 1 BitsPerSample gets 1001 and
  // SamplesPerPixel 1002; after the 52 integers J2000_Rate gets 100 + 53 = 153.
  int n = 0;
#define SET_INT(F, V) p.f##F = 1000 * seed + ++n;
// A flag has only two values: seed 1 takes the opposite of the default and seed 2 the default
// itself, so the two seeds still differ.
#define SET_FLAG(F, V) p.f##F = seed == 1 ? !fresh.f##F : fresh.f##F;
// The remainder keeps the value inside the enumeration. With three values and a default of 2, seed
// 1 gives 0 and seed 2 gives 1; with two values seed 2 comes back to the default.
#define SET_CHOICE(F, V) p.f##F = decltype(p.f##F)((int(fresh.f##F) + seed) % EnumCount<decltype(p.f##F)>);
// Whole numbers on purpose: records before version 45 drop the fraction of the frame delays, and a
// fraction here would make the check of older versions fail.
#define SET_REAL(F, V) p.f##F = seed * 100 + ++n;
// The two bytes outside ASCII make the length in bytes differ from the length in characters. They
// stand in a literal of their own because a hex escape takes in every hex digit after it, such as
// the F of FileName.
#define SET_TEXT(F, V) p.f##F = "\xC3\xBC" #F "-" + std::to_string(seed);
#define SET_COLOUR(F, V) p.f##F = TRGB{Byte(seed), Byte(++n), Byte(seed * 3)};
// The empty entry in the middle must survive, and must not end the list early.
#define SET_LIST(F, V) p.f##F = TStringList{#F "-" + std::to_string(seed), "", "z\xC3\xA9"};
  RECORD_INTEGERS(SET_INT)
  RECORD_FLAGS(SET_FLAG)
  RECORD_CHOICES(SET_CHOICE)
  RECORD_REALS(SET_REAL)
  RECORD_TEXTS(SET_TEXT)
  RECORD_COLOURS(SET_COLOUR)
  RECORD_LISTS(SET_LIST)
  p.fFileType = 20 + seed;  // one byte in the oldest records
  // Two colours with seed 1 and three with seed 2, so a load has to change the palette's length as
  // well as its contents. The offsets in the damaged-record test count on the two.
  p.fColorMap = std::vector<TRGB>(size_t(seed + 1), TRGB{Byte(seed), 2, 3});
  // These arrays stand outside the tables and are checked by hand in ExpectFields. With seed 1
  // entry 3 is 19 by 35 with a bit count of 4; with seed 2 it is 35 by 67 with 5.
  for (int i = 0; i < 16; ++i) p.ICO_Sizes[size_t(i)] = {seed * 16 + i, seed * 32 + i}, p.ICO_BitCount[size_t(i)] = seed + i;
}

// Checks every field against the record's version: the fields it has come from `written`,
// the others keep what `before` held.
void ExpectFields(const TIOParamsVals& loaded, const TIOParamsVals& written, const TIOParamsVals& before, int version) {
  // Picks the object a field must match. GIF_Comments came with version 9: at version 8 the loaded
  // list must equal the one in before, at version 9 the one in written. The spelled-out return
  // type keeps this a reference; without it each call would copy the whole object.
  auto from = [&](int first) -> const TIOParamsVals& { return version >= first ? written : before; };
// EXPECT rather than ASSERT, so one run names every field that is wrong, with its version.
#define EXPECT_FIELD(F, V) EXPECT_EQ(loaded.f##F, from(V).f##F) << #F " in version " << version;
  RECORD_INTEGERS(EXPECT_FIELD)
  RECORD_FLAGS(EXPECT_FIELD)
  RECORD_CHOICES(EXPECT_FIELD)
  RECORD_TEXTS(EXPECT_FIELD)
  RECORD_COLOURS(EXPECT_FIELD)
#define EXPECT_REAL(F, V) EXPECT_DOUBLE_EQ(loaded.f##F, from(V).f##F) << #F " in version " << version;
  RECORD_REALS(EXPECT_REAL)
#define EXPECT_LIST(F, V) EXPECT_EQ(loaded.f##F.Items(), from(V).f##F.Items()) << #F " in version " << version;
  RECORD_LISTS(EXPECT_LIST)
  EXPECT_EQ(loaded.fFileType, written.fFileType);
  // File type and palette are expected from every version, so they are compared with written
  // directly.
  EXPECT_EQ(loaded.fColorMap, written.fColorMap);
  // The icon arrays came with version 11.
  EXPECT_EQ(loaded.ICO_Sizes, from(11).ICO_Sizes);
  EXPECT_EQ(loaded.ICO_BitCount, from(11).ICO_BitCount);
}

// An older version number makes the writer produce that version's layout, which is how the tests
// get old records without stored sample files.
Bytes Save(const TIOParamsVals& p, int version = kParamsRecordVersion) {
  TMemoryStream s;
  SaveToStream(p, s, version);
  return s.Release();
}

// Lets the reader's exceptions through, so a record refused by surprise fails the calling test.
void Load(TIOParamsVals& p, const Bytes& record) {
  TPxMemStream s(record.data(), Int64(record.size()));
  LoadFromStream(p, s);
}

// What the TIFF writer makes of an object's metadata: the EXIF and GPS fields it carries.
Bytes TagPage(const TIOParamsVals& p) {
  // Encoding works on a copy, which keeps the caller's object out of reach of the encoder.
  TIOParamsVals copy;
  copy.Assign(p);
  TMemoryStream out;
  TAbortFlag abort{false};
  TProgressRec progress;
  // The progress record only points to the flag, so the flag has to outlive the call. It stays
  // false, and nothing asks the encoder to stop.
  progress.Aborting = &abort;
  EncodeTiff(out, false, nullptr, copy, progress);
  return out.Release();
}

// Copies the raw bytes out, so two profiles are compared by content and not by address.
Bytes ProfileBytes(const TPxICC& icc) { return Bytes(icc.Raw(), icc.Raw() + icc.RawLength()); }

// Every field set, the metadata and owned containers included.
void FillEverything(TIOParamsVals& p) {
  // The EXIF values go in first, so the table fields end up with the seed's values whatever the
  // filler stored in them.
  exiftest::FillExif(p);
  SetEveryField(p, 1);
  p.fXMP_Info = "<x:xmpmeta><rdf:Description dc:title='caf\xC3\xA9'/></x:xmpmeta>";
  p.WriteIPTCField(2, 25, "harbour,dusk");
  p.WriteIPTCField(2, 120, "A caption");
  const Bytes annotations = annotfix::Build(annotfix::EveryKind());
  p.ImagingAnnot().LoadFromStandardBuffer(annotations.data(), Integer(annotations.size()));
  // The three profiles take three different ways through the record: a real CMYK profile, sRGB set
  // by its own call, and five bytes that are too short for any ICC header but must come back
  // unchanged.
  size_t cmyk_length = 0;
  const Byte* cmyk = BuiltinCmykProfileBytes(cmyk_length);
  p.InputICCProfile().LoadFromBuffer(cmyk, Integer(cmyk_length));
  p.OutputICCProfile().Assign_sRGBProfile();
  const Bytes odd = {1, 2, 3, 4, 5};
  p.DefaultICCProfile().LoadFromBuffer(odd.data(), Integer(odd.size()));
  // A nested list: the sequence tag has no data of its own (null, length -1) and takes ownership
  // of this list, so childs is empty after the move.
  auto childs = std::make_unique<TPxDICOMTags>();
  childs->AddTag(0x0008, 0x0100, "SH", "T-D1213", 7);
  p.fDICOM_Tags.AddTag(0x0010, 0x0010, "PN", "Doe^Jane", 8);
  p.fDICOM_Tags.AddTag(0x0008, 0x1032, "SQ", nullptr, -1, std::move(childs));
  const std::string comment = "a JPEG comment";
  p.fJPEG_MarkerList.AddMarker(JPEG_COM, comment.data(), Word(comment.size()));
}

TEST(ParamsStream, EveryFieldComesBackEqual) {
  TIOParamsVals full;
  FillEverything(full);
  const Bytes record = Save(full);

  TFakeParamsOwner owner;
  TIOParamsVals loaded(&owner);
  // Emptied after loaded is built on the owner, so that anything found later was reported by the
  // load itself.
  owner.ViewDpiX.clear();
  owner.ViewDpiY.clear();
  Load(loaded, record);
  // At the current version no table entry is too new, so before is never consulted and full can
  // stand for both.
  ExpectFields(loaded, full, full, kParamsRecordVersion);
  // Reading stores the values themselves: no view hears of the resolution.
  EXPECT_TRUE(owner.ViewDpiX.empty());
  EXPECT_TRUE(owner.ViewDpiY.empty());

  EXPECT_EQ(loaded.EXIF_Make(), "Maker");
  EXPECT_DOUBLE_EQ(loaded.EXIF_FNumber(), 5.6);
  EXPECT_EQ(loaded.EXIF_GPSLatitudeRef(), full.EXIF_GPSLatitudeRef());
  EXPECT_DOUBLE_EQ(loaded.EXIF_GPSLatitudeDegrees(), full.EXIF_GPSLatitudeDegrees());
  // Comparing the encoded pages covers the metadata fields that have no check of their own above.
  EXPECT_EQ(TagPage(loaded), TagPage(full));
  EXPECT_EQ(loaded.XMP_Info(), full.XMP_Info());
  EXPECT_EQ(loaded.IPTC_Info().SaveToStandardBuffer(false), full.IPTC_Info().SaveToStandardBuffer(false));
  EXPECT_EQ(loaded.ImagingAnnot().SaveToStandardBuffer(), full.ImagingAnnot().SaveToStandardBuffer());
  EXPECT_EQ(ProfileBytes(loaded.InputICCProfile()), ProfileBytes(full.InputICCProfile()));
  EXPECT_TRUE(loaded.InputICCProfile().IsValid());
  // The sRGB output profile comes back as sRGB, not as an empty profile.
  EXPECT_TRUE(loaded.OutputICCProfile().IsSRGB());
  EXPECT_TRUE(loaded.OutputICCProfile().IsValid());
  EXPECT_EQ(ProfileBytes(loaded.DefaultICCProfile()), ProfileBytes(full.DefaultICCProfile()));
  // Stops here on a wrong count, since the lines below look tags up by index.
  ASSERT_EQ(loaded.DICOM_Tags().Count(), 2);
  EXPECT_EQ(loaded.DICOM_Tags().GetTagString(0x0010, 0x0010), "Doe^Jane");
  // Index 1 is the sequence because it was added second; tags keep the order they were added in,
  // although its group number is the lower one.
  ASSERT_NE(loaded.DICOM_Tags().GetTag(1)->Childs, nullptr);
  EXPECT_EQ(loaded.DICOM_Tags().GetTag(1)->Childs->GetTagString(0x0008, 0x0100), "T-D1213");
  ASSERT_EQ(loaded.JPEG_MarkerList().Count(), 1);
  // The marker holds the 14 characters without a closing zero, so the length has to be given.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.JPEG_MarkerList().GetMarkerData(0)), 14), "a JPEG comment");

  // Saved again, the loaded object gives the same record.
  EXPECT_EQ(Save(loaded), record);
}

TEST(ParamsStream, OlderRecordsBringOnlyTheirFields) {
  TIOParamsVals full;
  SetEveryField(full, 1);
  for (int version = 0; version < kParamsRecordVersion; ++version) {
    // Both objects start from seed 2 while the record carries seed 1. A field the version lacks
    // must keep its seed 2 value, and one read by mistake shows up.
    TIOParamsVals before;
    SetEveryField(before, 2);
    TIOParamsVals loaded;
    SetEveryField(loaded, 2);
    Load(loaded, Save(full, version));
    if (version == 0) {
      // The oldest records had no icon or cursor index: those start from 0.
      for (Integer* f : {&before.fICO_ImageIndex, &before.fCUR_ImageIndex, &before.fCUR_XHotSpot, &before.fCUR_YHotSpot})
        *f = 0;
    }
    // The zeros were put into the expected object, not the loaded one: at version 0 these four
    // fields, first held by version 1, are looked up in before, so the loader must have cleared
    // them itself.
    ExpectFields(loaded, full, before, version);
  }
}

TEST(ParamsStream, DelaysOfOlderRecordsAreWholeNumbers) {
  TIOParamsVals full;
  full.fAVI_FrameDelayTime = 40.75;
  full.fMEDIAFILE_FrameDelayTime = 33.5;
  // The two sides of the change: 44 still stores whole delays, 45 is the first to keep the
  // fraction. 33.5 becoming 33 shows that the fraction is cut off, not rounded.
  for (int version : {44, 45}) {
    TIOParamsVals loaded;
    Load(loaded, Save(full, version));
    EXPECT_DOUBLE_EQ(loaded.fAVI_FrameDelayTime, version == 44 ? 40.0 : 40.75);
    EXPECT_DOUBLE_EQ(loaded.fMEDIAFILE_FrameDelayTime, version == 44 ? 33.0 : 33.5);
  }
}

TEST(ParamsStream, SavingLeavesTheObjectAsItWas) {
  TIOParamsVals full;
  FillEverything(full);
  // A twin filled the same way and not saved until the last comparison, so it shows what full was
  // before saving.
  TIOParamsVals same;
  FillEverything(same);
  Save(full);
  ExpectFields(full, same, same, kParamsRecordVersion);
  EXPECT_EQ(TagPage(full), TagPage(same));
  EXPECT_EQ(Save(full), Save(same));

  // An object without profiles or annotations. The pointers are read directly and not through the
  // accessors, which hand out a usable container even on a fresh object, as FillEverything relies
  // on. Saving must not create any.
  TIOParamsVals p;
  const Bytes first = Save(p);
  EXPECT_EQ(p.fOutputICCProfile, nullptr);
  EXPECT_EQ(p.fInputICCProfile, nullptr);
  EXPECT_EQ(p.fDefaultICCProfile, nullptr);
  EXPECT_EQ(p.fImagingAnnot, nullptr);
  EXPECT_EQ(Save(p), first);
  TIOParamsVals loaded;
  Load(loaded, first);
  // An absent profile has to stay absent after loading, or the second record would differ from the
  // first.
  EXPECT_EQ(loaded.fOutputICCProfile, nullptr);
  EXPECT_EQ(Save(loaded), first);
}

// The record of a fully set object, small enough to be cut at every byte.
Bytes SmallRecord() {
  TIOParamsVals p;
  exiftest::FillExif(p);
  SetEveryField(p, 1);
  p.fXMP_Info = "<x/>";
  // A single annotation, and no CMYK profile, keep the record short: the cutting test loads it
  // once for every byte it has.
  const Bytes annotations = annotfix::Build({annotfix::EveryKind()[2]});
  p.ImagingAnnot().LoadFromStandardBuffer(annotations.data(), Integer(annotations.size()));
  p.OutputICCProfile().Assign_sRGBProfile();
  p.WriteIPTCField(2, 25, "one");
  p.fDICOM_Tags.AddTag(0x0010, 0x0010, "PN", "Doe", 3);
  return Save(p);
}

// A refused record leaves the object exactly as it was.
void ExpectRefused(const Bytes& record, const std::string& why) {
  // Seed 2 against the seed 1 of the records passed in, so even a single field stored before the
  // refusal changes the bytes saved at the end.
  TIOParamsVals p;
  SetEveryField(p, 2);
  const Bytes before = Save(p);
  TPxMemStream s(record.data(), Int64(record.size()));
  try {
    LoadFromStream(p, s);
    // Not fatal: the comparison at the end still runs. An exception of another type is not caught
    // and fails the test.
    ADD_FAILURE() << "a record " << why << " was read";
  } catch (const EParamsRecordError& e) {
    // The reason is searched for inside the message, so callers give only a telling part of it.
    EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
  }
  EXPECT_EQ(Save(p), before) << why;
}

TEST(ParamsStream, ACutRecordIsRefusedAtEveryLength) {
  const Bytes record = SmallRecord();
  // From no bytes at all to one byte short. The full length is left out because that record is
  // valid.
  for (size_t length = 0; length < record.size(); ++length) {
    SCOPED_TRACE(length);
    ExpectRefused(Bytes(record.begin(), record.begin() + long(length)), "");
  }
}

// Finds the length field of the file name, the first item after the TIFF page. A record starts
// with four bytes of version and four of page length, and the page begins at byte 8; a page of 500
// bytes puts the file name at 508.
Int64 AfterTiffPage(const Bytes& record) {
  Integer n = 0;
  std::memcpy(&n, record.data() + 4, 4);
  return 8 + n;
}

// Overwrites four bytes in place and checks no bounds: at + 4 must not pass the end. A value such
// as 0xFFFFFFFF is read back as the signed number -1.
void Poke32(Bytes& b, Int64 at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(ParamsStream, DamagedRecordsAreRefusedWithTheirReason) {
  const Bytes good = SmallRecord();
  // Worked out once from the good record and captured by the cases; it holds for the damaged
  // copies because they start with the same page length.
  const Int64 file_name = AfterTiffPage(good);
  struct Case {
    const char* name;
    // Changes its own copy of the good record; why is the part of the message the refusal must
    // contain.
    std::function<void(Bytes&)> harm;
    const char* why;
  };
  const Case cases[] = {
      {"newer version", [](Bytes& b) { Poke32(b, 0, 50); }, "version 50"},
      {"negative version", [](Bytes& b) { Poke32(b, 0, 0xFFFFFFFFu); }, "version -1"},
      {"TIFF page longer than the record", [](Bytes& b) { Poke32(b, 4, 0x7FFFFFFF); }, "TIFF page longer"},
      {"TIFF page damaged", [](Bytes& b) { b[8] = 'X', b[9] = 'X'; }, "TIFF page is damaged"},
      {"text of two gigabytes", [&](Bytes& b) { Poke32(b, file_name, 0x7FFFFFFF); }, "a text longer"},
      {"negative text length", [&](Bytes& b) { Poke32(b, file_name, 0xFFFFFFFEu); }, "a text longer"},
      {"palette of a billion colours",
       [&](Bytes& b) {
         // Skips the text length (4), the 12 bytes of the file name (two outside ASCII and ten
         // more), then the file type and six numbers of four bytes each. The palette's colour
         // count is therefore 44 bytes after file_name.
         const Int64 palette = file_name + 4 + Int64(std::string("\xC3\xBC" "FileName-1").size()) + 7 * 4;
         Poke32(b, palette, 1000000000);
       },
       "the palette longer"},
      {"compression out of range",
       [&](Bytes& b) {
         // File type, six numbers, the two-colour palette, two numbers, three flags.
         const Int64 at = file_name + 4 + 12 + 7 * 4 + 4 + 2 * 3 + 2 * 4 + 3;
         // The sum comes to 65 bytes after file_name: 44 up to the palette count, 4 for the count,
         // 6 for two colours, 8 for two numbers and 3 for the flags. Any new field written before
         // this one moves the offset.
         b[size_t(at)] = 200;
       },
       "a choice out of its range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy each time, so the damage of one case does not reach the next.
    Bytes b = good;
    c.harm(b);
    ExpectRefused(b, c.why);
  }
}

TEST(ParamsStream, FilesAreReplacedWholeOrNotAtAll) {
  bwtest::TempDir dir;
  TIOParamsVals p;
  SetEveryField(p, 1);
  const std::string path = dir.file("params.bin");
  SaveToFile(p, path);
  TIOParamsVals loaded;
  LoadFromFile(loaded, path);
  ExpectFields(loaded, p, p, kParamsRecordVersion);
  // The file is the plain stream record with nothing around it.
  EXPECT_EQ(bwtest::ReadFileBytes(path), Save(p));

  // A file that cannot be made or opened raises the stream classes' own errors, distinct from the
  // EParamsRecordError for bad contents.
  EXPECT_THROW(SaveToFile(p, dir.file("missing/params.bin")), EFCreateError);
  EXPECT_THROW(LoadFromFile(loaded, dir.file("missing.bin")), EFOpenError);
  // A damaged file is refused and the object keeps what it had.
  Bytes cut = Save(p);
  // Half a record still has a valid start, so the reader has taken in fields before it meets the
  // end.
  cut.resize(cut.size() / 2);
  bwtest::WriteFileBytes(path, cut);
  TIOParamsVals kept;
  // Differs from the seed 1 in the file, so values taken from the cut record would show in the
  // last comparison.
  SetEveryField(kept, 2);
  const Bytes before = Save(kept);
  EXPECT_THROW(LoadFromFile(kept, path), EParamsRecordError);
  EXPECT_EQ(Save(kept), before);
}

}  // namespace
