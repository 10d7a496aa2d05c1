/*
 * Holds a parameters object to the values it starts with, goes back to through SetDefaultParams,
 * and keeps or loses in the narrower resets ResetInfo and ResetEXIF. One table of predicates runs
 * on a fresh object and again on one whose fields were changed first, so construction and reset
 * must agree on the same values. A second table pairs EXIF and GPS property names with the text
 * that stands for absent, and works through SetProperty and GetProperty instead of the typed
 * accessors. Where an owner takes part, its bitmap is allocated before the parameters object is
 * built, because the size is expected right after construction.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imagebase/params/params.h"
#include "platform/core/datetime.h"
#include "platform/pximage/global_settings.h"
#include "tests/imagebase/params_test_owner.h"

namespace {

// One named check on a parameters object. The table's lambdas take auto& but are called through a
// function over a const object, so they can use const members only and a check cannot alter what
// the next one sees.
struct DefaultCase {
  // Printed when the check fails, since the failed expression itself reads the same for each row.
  const char* name;
  std::function<bool(const TIOParamsVals&)> holds;
};

// What a fresh object holds, field by field; names say which default each line checks.
const DefaultCase kDefaults[] = {
    {"BitsPerSample 8", [](auto& p) { return p.BitsPerSample() == 8; }},
    {"SamplesPerPixel 3", [](auto& p) { return p.SamplesPerPixel() == 3; }},
    {"FileType 0", [](auto& p) { return p.FileType() == 0 && p.FileName().empty(); }},
    {"no palette", [](auto& p) { return p.ColorMap() == nullptr && p.ColorMapCount() == 0; }},
    {"TIFF_Orientation 1, EXIF_Orientation 0",
     [](auto& p) { return p.TIFF_Orientation() == 1 && p.EXIF_Orientation() == 0; }},
    {"EXIF_Tags empty", [](auto& p) { return p.EXIF_Tags().empty() && !p.EXIF_HasEXIFData(); }},
    {"GIF_Version GIF89a", [](auto& p) { return p.GIF_Version() == "GIF89a"; }},
    {"GIF_Action draw background", [](auto& p) { return p.GIF_Action() == ioGIF_DrawBackground; }},
    {"PS_Title No Title", [](auto& p) { return p.PS_Title() == "No Title"; }},
    {"TIFF page number and count -1", [](auto& p) { return p.TIFF_PageNumber() == -1 && p.TIFF_PageCount() == -1; }},
    {"TIFF sub index and tile -1", [](auto& p) { return p.TIFF_SubIndex() == -1 && p.TIFF_GetTile() == -1; }},
    {"JPEG qualities 80", [](auto& p) { return p.JPEG_Quality() == 80 && p.TIFF_JPEGQuality() == 80; }},
    {"JPEG subsampling high", [](auto& p) { return p.JPEG_CromaSubsampling() == ioJPEG_HIGH; }},
    {"JPEG scale full size, used 1", [](auto& p) { return p.JPEG_Scale() == ioJPEG_FULLSIZE && p.JPEG_Scale_Used() == 1; }},
    {"TIFF little-endian, fill order 1", [](auto& p) { return p.TIFF_ByteOrder() == ioLittleEndian && p.TIFF_FillOrder() == 1; }},
    {"J2000 rate 0.07", [](auto& p) { return p.J2000_Rate() == 0.07 && p.J2000_ColorSpace() == ioJ2000_RGB; }},
    {"BMP version 3", [](auto& p) { return p.BMP_Version() == ioBMP_BM3; }},
    {"PCX version 5 RLE", [](auto& p) { return p.PCX_Version() == 5 && p.PCX_Compression() == ioPCX_RLE; }},
    {"icon and cursor backgrounds white",
     [](auto& p) { return p.ICO_Background() == TRGB{255, 255, 255} && p.CUR_Background() == TRGB{255, 255, 255}; }},
    {"icon list 64x64 at 8 bits only",
     [](auto& p) { return p.ICO_Sizes[0] == TIOICOSize{64, 64} && p.ICO_BitCount[0] == 8 &&
                          p.ICO_Sizes[1] == TIOICOSize{} && p.ICO_BitCount[1] == 0; }},
    {"PNG compression 5", [](auto& p) { return p.PNG_Compression() == 5 && p.PNG_Filter() == ioPNG_FILTER_NONE; }},
    {"PSD replaces layers", [](auto& p) { return p.PSD_ReplaceLayers() && !p.PSD_LoadLayers(); }},
    {"HDP quality 0.9", [](auto& p) { return p.HDP_ImageQuality() == 0.9; }},
    {"TGA compressed, gamma 2.2", [](auto& p) { return p.TGA_Compressed() && p.TGA_Gamma() == 2.2 && p.TGA_AspectRatio() == 1.0; }},
    {"TGA date today", [](auto& p) { return p.TGA_Date() == Date(); }},
    {"paper A4 in points",
     [](auto& p) { return p.PS_PaperWidth() == 595 && p.PS_PaperHeight() == 842 &&
                          p.PDF_PaperWidth() == 595 && p.PDF_PaperHeight() == 842; }},
    {"G4 fax for PS and PDF", [](auto& p) { return p.PS_Compression() == ioPS_G4FAX && p.PDF_Compression() == ioPDF_G4FAX; }},
    {"RAW gamma 0.6, quick", [](auto& p) { return p.RAW_Gamma() == 0.6 && p.RAW_QuickInterpolate(); }},
    {"BMPRAW row align 8", [](auto& p) { return p.BMPRAW_RowAlign() == 8 && p.BMPRAW_DataFormat() == dfBinary; }},
    {"EXIF absent values",
     [](auto& p) { return p.EXIF_FNumber() == -1 && p.EXIF_BrightnessValue() == -1000 &&
                          p.EXIF_CompressedBitsPerPixel() == 0 && p.EXIF_XPRating() == -1 &&
                          p.GetEXIF_WhitePoint(1) == -1 && p.GetEXIF_ISOSpeedRatings(0) == 0 &&
                          p.EXIF_YCbCrPositioning() == -1; }},
    {"GPS empty", [](auto& p) { return p.EXIF_GPSLatitudeRef().empty() && p.EXIF_GPSAltitude() == 0; }},
    {"LZW coders from the global slots",
     [](auto& p) { return p.GIF_LZWDecompFunc() == PxGlobalSettings().DefGIF_LZWDECOMPFUNC &&
                          p.TIFF_LZWCompFunc() == PxGlobalSettings().DefTIFF_LZWCOMPFUNC; }},
};

// Resolution is not in the shared table because it depends on the owner: it is 0 here, and the
// global default when an owner is given.
TEST(ParamsDefaults, NewObjectWithoutOwnerHoldsEveryDefault) {
  TIOParamsVals p;
  // EXPECT rather than ASSERT, so one wrong default does not hide the others.
  for (const DefaultCase& c : kDefaults) EXPECT_TRUE(c.holds(p)) << c.name;
  EXPECT_EQ(p.DpiX(), 0);
  EXPECT_EQ(p.DpiY(), 0);
  EXPECT_EQ(p.PxImageIO(), nullptr);
}

// Changes fields from several groups, through setters and directly, and then expects the whole
// table to hold again. A field left at its default here would pass even if the reset skipped it,
// so a new default is only tested for the reset once it is changed above the call.
TEST(ParamsDefaults, SetDefaultParamsRestoresEveryDefault) {
  TIOParamsVals p;
  p.SetGIF_Version("GIF87a");
  p.SetPS_Title("x");
  p.SetCUR_XHotSpot(7);
  p.SetCUR_YHotSpot(9);
  p.SetTIFF_PageNumber(3);
  p.SetJPEG_Quality(20);
  p.SetEXIF_FNumber(2.8);
  // This also moves TIFF_Orientation to 6, as the two setters share their value. The table expects
  // TIFF 1 and EXIF 0 afterwards, so the reset has to write each side by itself.
  p.SetEXIF_Orientation(6);
  p.ICO_Sizes[3] = TIOICOSize{16, 16};
  // Fills the palette member directly with four entries; after the reset the palette row expects a
  // null ColorMap and a count of 0, not 4.
  p.fColorMap.assign(4, TRGB{1, 2, 3});
  p.SetDefaultParams();
  for (const DefaultCase& c : kDefaults) EXPECT_TRUE(c.holds(p)) << c.name;
  // The hot spot has no row in the table, so its return from 7 and 9 to 0 is checked here.
  EXPECT_EQ(p.CUR_XHotSpot(), 0);
  EXPECT_EQ(p.CUR_YHotSpot(), 0);
}

// SetDefaultParams is not a full wipe: the media frame delay and the JPEG warning fields pass
// through it unchanged. A caller that reuses an object for another file must not count on it to
// clear them.
TEST(ParamsDefaults, DefaultsLeaveTheUnsetFieldsAlone) {
  TIOParamsVals p;
  p.SetMEDIAFILE_FrameDelayTime(40);
  p.SetJPEG_WarningTot(3);
  p.SetJPEG_WarningCode(5);
  p.SetWidth(11);
  p.SetDpiX(72);
  p.SetDefaultParams();
  EXPECT_EQ(p.MEDIAFILE_FrameDelayTime(), 40);
  EXPECT_EQ(p.JPEG_WarningTot(), 3);
  EXPECT_EQ(p.JPEG_WarningCode(), 5);
  // Without owner the size and resolution keep their values.
  EXPECT_EQ(p.Width(), 11);
  EXPECT_EQ(p.DpiX(), 72);
}

// Construction with an owner takes width and height from the owner's bitmap and the resolution
// from the global settings, then passes the resolution on to the EXIF fields and to the owner's
// view.
TEST(ParamsDefaults, OwnerGivesSizeAndGlobalResolution) {
  TFakeParamsOwner owner;
  // Has to come before p is built, since no later call in this test hands over the size.
  ASSERT_TRUE(owner.Bitmap.Allocate(40, 30, px24RGB));
  TIOParamsVals p(&owner);
  EXPECT_EQ(p.Width(), 40);
  EXPECT_EQ(p.Height(), 30);
  EXPECT_EQ(p.DpiX(), PxGlobalSettings().DefaultDPIX);
  EXPECT_EQ(p.DpiY(), PxGlobalSettings().DefaultDPIY);
  // Compared with the object's own DpiX, so the check holds whatever the global default is set to.
  EXPECT_EQ(p.EXIF_XResolution(), p.DpiX());
  EXPECT_EQ(p.EXIF_YResolution(), p.DpiY());
  // Calling back() on an empty vector is undefined, so the test stops here if no resolution was
  // reported. Only the last report is compared, which leaves room for earlier ones.
  ASSERT_FALSE(owner.ViewDpiX.empty());
  EXPECT_EQ(owner.ViewDpiX.back(), PxGlobalSettings().DefaultDPIX);
}

// ResetInfo draws a line between what describes the loaded image and how to write the next one.
// Texts, comments, IPTC items, JPEG markers, annotations, the input profile and EXIF values go;
// quality, compression and gamma stay.
TEST(ParamsDefaults, ResetInfoDropsMetadataAndKeepsOptions) {
  TIOParamsVals p;
  p.SetTIFF_DocumentName("doc");
  p.SetTIFF_ImageDescription("desc");
  p.SetTIFF_PageName("page");
  p.SetTGA_Descriptor("d");
  p.SetTGA_Author("a");
  p.SetTGA_ImageName("n");
  p.SetXMP_Info("<x/>");
  p.fGIF_Comments.Add("c");
  p.fPNG_TextKeys.Add("k");
  p.fPXM_Comments.Add("p");
  p.IPTC_Info().AddStringItem(2, 5, "name");
  p.JPEG_MarkerList().AddMarker(JPEG_COM, "hi", 2);
  // The results of these three calls are dropped. They are made to have the objects in place
  // before the reset, as a null pointer afterwards would otherwise prove little.
  p.ImagingAnnot();
  p.InputICCProfile();
  p.OutputICCProfile();
  p.SetEXIF_FNumber(4);
  p.SetJPEG_Quality(93);
  p.SetTIFF_Compression(ioTIFF_LZW);
  p.SetPNG_Compression(9);
  p.SetTGA_Gamma(1.8);

  p.ResetInfo();

  EXPECT_TRUE(p.TIFF_DocumentName().empty() && p.TIFF_ImageDescription().empty() && p.TIFF_PageName().empty());
  EXPECT_TRUE(p.TGA_Descriptor().empty() && p.TGA_Author().empty() && p.TGA_ImageName().empty());
  EXPECT_TRUE(p.XMP_Info().empty());
  EXPECT_TRUE(p.GIF_Comments().Empty() && p.PNG_TextKeys().Empty() && p.PXM_Comments().Empty());
  EXPECT_EQ(p.IPTC_Info().Count(), 0);
  EXPECT_EQ(p.JPEG_MarkerList().Count(), 0);
  // Reads the members, not the accessors, because an accessor could create the object again and
  // hide that the reset had dropped it.
  EXPECT_EQ(p.fImagingAnnot, nullptr);
  EXPECT_EQ(p.fInputICCProfile, nullptr);
  // The output profile belongs with the options for writing and survives, unlike the input
  // profile, which came with the image.
  EXPECT_NE(p.fOutputICCProfile, nullptr);
  // Back from 4 to the absent value, which shows that ResetInfo covers the EXIF fields too.
  EXPECT_EQ(p.EXIF_FNumber(), -1);
  EXPECT_EQ(p.JPEG_Quality(), 93);
  EXPECT_EQ(p.TIFF_Compression(), ioTIFF_LZW);
  EXPECT_EQ(p.PNG_Compression(), 9);
  EXPECT_EQ(p.TGA_Gamma(), 1.8);
}

// The value every EXIF and GPS name reads as after the EXIF reset: the value the EXIF
// writers take as absent.
struct ResetCase {
  // An array element carries its index at the end of the name, as in EXIF_WHITEPOINT0 and
  // EXIF_WHITEPOINT1.
  const char* name;
  // Kept as text because GetProperty answers in text, for numeric fields as well: a number of -1
  // is compared as "-1".
  const char* reset;
};

// Absent is 0 or -1 for most numbers, but -1000 for brightness, exposure bias and maximum
// aperture, so that a brightness of -1 still counts as a reading. Text fields are empty when
// absent. The primary chromaticities and the reference black and white have no rows; the test
// below goes through them by index. A new EXIF or GPS property is covered once it has a row here.
const ResetCase kEXIFResets[] = {
    {"EXIF_HASEXIF", "0"}, {"EXIF_ORIENTATION", "0"}, {"EXIF_IMAGEDESCRIPTION", ""}, {"EXIF_MAKE", ""},
    {"EXIF_MODEL", ""}, {"EXIF_XRESOLUTION", "0"}, {"EXIF_YRESOLUTION", "0"}, {"EXIF_RESOLUTIONUNIT", "0"},
    {"EXIF_SOFTWARE", ""}, {"EXIF_ARTIST", ""}, {"EXIF_DATETIME", ""}, {"EXIF_WHITEPOINT0", "-1"},
    {"EXIF_WHITEPOINT1", "-1"}, {"EXIF_YCBCRCOEFFICIENTS0", "-1"}, {"EXIF_YCBCRCOEFFICIENTS1", "-1"},
    {"EXIF_YCBCRCOEFFICIENTS2", "-1"}, {"EXIF_YCBCRPOSITIONING", "-1"}, {"EXIF_COPYRIGHT", ""},
    {"EXIF_EXPOSURETIME", "-1"}, {"EXIF_FNUMBER", "-1"}, {"EXIF_EXPOSUREPROGRAM", "-1"},
    {"EXIF_ISOSPEEDRATINGS0", "0"}, {"EXIF_ISOSPEEDRATINGS1", "0"}, {"EXIF_EXIFVERSION", ""},
    {"EXIF_DATETIMEORIGINAL", ""}, {"EXIF_DATETIMEDIGITIZED", ""}, {"EXIF_COMPRESSEDBITSPERPIXEL", "0"},
    {"EXIF_SHUTTERSPEEDVALUE", "-1"}, {"EXIF_APERTUREVALUE", "-1"}, {"EXIF_BRIGHTNESSVALUE", "-1000"},
    {"EXIF_EXPOSUREBIASVALUE", "-1000"}, {"EXIF_MAXAPERTUREVALUE", "-1000"}, {"EXIF_SUBJECTDISTANCE", "-1"},
    {"EXIF_METERINGMODE", "-1"}, {"EXIF_LIGHTSOURCE", "-1"}, {"EXIF_FLASH", "-1"}, {"EXIF_FOCALLENGTH", "-1"},
    {"EXIF_SUBSECTIME", ""}, {"EXIF_SUBSECTIMEORIGINAL", ""}, {"EXIF_SUBSECTIMEDIGITIZED", ""},
    {"EXIF_FLASHPIXVERSION", ""}, {"EXIF_COLORSPACE", "-1"}, {"EXIF_EXIFIMAGEWIDTH", "0"},
    {"EXIF_EXIFIMAGEHEIGHT", "0"}, {"EXIF_RELATEDSOUNDFILE", ""}, {"EXIF_FOCALPLANEXRESOLUTION", "-1"},
    {"EXIF_FOCALPLANEYRESOLUTION", "-1"}, {"EXIF_FOCALPLANERESOLUTIONUNIT", "-1"},
    {"EXIF_EXPOSUREINDEX", "-1"}, {"EXIF_SENSINGMETHOD", "-1"}, {"EXIF_FILESOURCE", "-1"},
    {"EXIF_SCENETYPE", "-1"}, {"EXIF_USERCOMMENT", ""}, {"EXIF_USERCOMMENTCODE", ""}, {"EXIF_XPRATING", "-1"},
    {"EXIF_XPTITLE", ""}, {"EXIF_XPCOMMENT", ""}, {"EXIF_XPAUTHOR", ""}, {"EXIF_XPKEYWORDS", ""},
    {"EXIF_XPSUBJECT", ""}, {"EXIF_EXPOSUREMODE", "-1"}, {"EXIF_WHITEBALANCE", "-1"},
    {"EXIF_DIGITALZOOMRATIO", "-1"}, {"EXIF_FOCALLENGTHIN35MMFILM", "-1"}, {"EXIF_SCENECAPTURETYPE", "-1"},
    {"EXIF_GAINCONTROL", "-1"}, {"EXIF_CONTRAST", "-1"}, {"EXIF_SATURATION", "-1"}, {"EXIF_SHARPNESS", "-1"},
    {"EXIF_SUBJECTDISTANCERANGE", "-1"}, {"EXIF_IMAGEUNIQUEID", ""},
    {"EXIF_GPSVERSIONID", ""}, {"EXIF_GPSLATITUDE", "0"}, {"EXIF_GPSLATITUDEREF", ""},
    {"EXIF_GPSLATITUDEDEGREES", "0"}, {"EXIF_GPSLATITUDEMINUTES", "0"}, {"EXIF_GPSLATITUDESECONDS", "0"},
    {"EXIF_GPSLONGITUDE", "0"}, {"EXIF_GPSLONGITUDEREF", ""}, {"EXIF_GPSLONGITUDEDEGREES", "0"},
    {"EXIF_GPSLONGITUDEMINUTES", "0"}, {"EXIF_GPSLONGITUDESECONDS", "0"}, {"EXIF_GPSALTITUDEREF", ""},
    {"EXIF_GPSALTITUDE", "0"}, {"EXIF_GPSTIMESTAMPHOUR", "0"}, {"EXIF_GPSTIMESTAMPMINUTE", "0"},
    {"EXIF_GPSTIMESTAMPSECOND", "0"}, {"EXIF_GPSSATELLITES", ""}, {"EXIF_GPSSTATUS", ""},
    {"EXIF_GPSMEASUREMODE", ""}, {"EXIF_GPSDOP", "0"}, {"EXIF_GPSSPEEDREF", ""}, {"EXIF_GPSSPEED", "0"},
    {"EXIF_GPSTRACKREF", ""}, {"EXIF_GPSTRACK", "0"}, {"EXIF_GPSIMGDIRECTIONREF", ""},
    {"EXIF_GPSIMGDIRECTION", "0"}, {"EXIF_GPSMAPDATUM", ""}, {"EXIF_GPSDESTLATITUDEREF", ""},
    {"EXIF_GPSDESTLATITUDEDEGREES", "0"}, {"EXIF_GPSDESTLATITUDEMINUTES", "0"},
    {"EXIF_GPSDESTLATITUDESECONDS", "0"}, {"EXIF_GPSDESTLONGITUDEREF", ""},
    {"EXIF_GPSDESTLONGITUDEDEGREES", "0"}, {"EXIF_GPSDESTLONGITUDEMINUTES", "0"},
    {"EXIF_GPSDESTLONGITUDESECONDS", "0"}, {"EXIF_GPSDESTBEARINGREF", ""}, {"EXIF_GPSDESTBEARING", "0"},
    {"EXIF_GPSDESTDISTANCEREF", ""}, {"EXIF_GPSDESTDISTANCE", "0"}, {"EXIF_GPSDATESTAMP", ""},
};

// Checks the table twice: on an untouched object, and on one where each listed field was filled
// before ResetEXIF. The second object needs an owner with an image, as no thumbnail is made
// without one.
TEST(ParamsDefaults, EveryEXIFAndGPSFieldStartsAndResetsAbsent) {
  TIOParamsVals fresh;
  for (const ResetCase& c : kEXIFResets) EXPECT_EQ(fresh.GetProperty(c.name), c.reset) << c.name;

  TFakeParamsOwner owner;
  ASSERT_TRUE(owner.Bitmap.Allocate(4, 4, px24RGB));
  TIOParamsVals p(&owner);
  // "1" can be set as a number or as text and is no row's absent value, so a field that the reset
  // forgot shows up.
  for (const ResetCase& c : kEXIFResets) p.SetProperty(c.name, "1");
  // Replaces the 1 from the loop. 1 is also the TIFF default, so only another value can show at
  // the end that the TIFF side was kept and not set back.
  p.SetProperty("EXIF_ORIENTATION", "6");
  // Both arrays hold six values, with 5 as the last valid index.
  for (Integer i = 0; i < 6; ++i) {
    p.SetEXIF_PrimaryChromaticities(i, 0.5);
    p.SetEXIF_ReferenceBlackWhite(i, 0.5);
  }
  p.UpdateEXIFThumbnail(1, 1, rfTriangle);
  // These two make sure there is something to clear; without them the empty list and the null
  // bitmap at the end could pass for nothing.
  ASSERT_FALSE(p.EXIF_Tags().empty());
  ASSERT_NE(p.EXIF_Bitmap(), nullptr);
  p.ResetEXIF();
  for (const ResetCase& c : kEXIFResets) EXPECT_EQ(p.GetProperty(c.name), c.reset) << c.name;
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(p.GetEXIF_PrimaryChromaticities(i), -1) << i;
    EXPECT_EQ(p.GetEXIF_ReferenceBlackWhite(i), -1) << i;
  }
  EXPECT_TRUE(p.EXIF_Tags().empty());
  EXPECT_EQ(p.EXIF_Bitmap(), nullptr);
  // The setters keep both orientations equal, but this reset parts them: EXIF reads 0 while TIFF
  // still holds 6.
  EXPECT_EQ(p.TIFF_Orientation(), 6) << "the EXIF reset leaves the TIFF side of the orientation";
}

// ResetEXIF also removes a block from the JPEG marker list. XMP and EXIF both travel in APP1, so
// the marker type is not enough and the start of the data decides. Of the three blocks, the XMP
// one and the second EXIF one must remain, in that order.
TEST(ParamsDefaults, ResetEXIFDeletesOnlyTheFirstEXIFBlock) {
  TIOParamsVals p;
  // The zero byte is added as a single char, since a string built from a plain literal would end
  // at it.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>";
  // The length is given because of the zero bytes inside: 4 letters, 2 zeros and "MM" make 8,
  // while without it only "Exif" would be stored.
  const std::string exif = std::string("Exif\0\0MM", 8);
  p.JPEG_MarkerList().AddMarker(JPEG_APP1, xmp.data(), Word(xmp.size()));
  p.JPEG_MarkerList().AddMarker(JPEG_APP1, exif.data(), Word(exif.size()));
  p.JPEG_MarkerList().AddMarker(JPEG_APP1, exif.data(), Word(exif.size()));
  p.ResetEXIF();
  ASSERT_EQ(p.JPEG_MarkerList().Count(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.JPEG_MarkerList().GetMarkerData(0)), 4), "http");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.JPEG_MarkerList().GetMarkerData(1)), 4), "Exif");
}

}  // namespace
