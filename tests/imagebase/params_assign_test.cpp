/*
 * Copies one parameter object into another with Assign, or just its compression settings with
 * AssignCompressionInfo, and checks what arrives, what is left alone and what must not be shared.
 * Setters spread a value over linked fields, so tests that need linked fields to disagree write
 * the f-members directly, after any setter. When linked source values differ, the outcome depends
 * on which one is copied last, and the first tests pin that down. The last test drives the copy
 * through the property names, so a name added to the shared lists is covered without new code
 * here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagebase/params/params.h"
#include "platform/core/datetime.h"
#include "tests/imagebase/params_names.h"
#include "tests/imagebase/params_test_owner.h"

namespace {

// The setter gives the linked indexes 5, then the direct write leaves the cursor index alone at 2.
// All of them end at 2 in the copy, so the cursor index must be the last linked one that is
// assigned.
TEST(ParamsAssign, IndexesEndAtTheSourceCursorIndex) {
  TIOParamsVals source, dest;
  source.SetTIFF_ImageIndex(5);
  source.fCUR_ImageIndex = 2;
  dest.Assign(source);
  for (Integer v : {dest.ImageIndex(), dest.TIFF_ImageIndex(), dest.GIF_ImageIndex(), dest.DCX_ImageIndex(),
                    dest.ICO_ImageIndex(), dest.CUR_ImageIndex()})
    EXPECT_EQ(v, 2);
}

// The same rule for counts: 9 goes in through the linked setter, 4 into the AVI field alone, and
// the AVI value wins throughout.
TEST(ParamsAssign, CountsEndAtTheSourceAVIFrameCount) {
  TIOParamsVals source, dest;
  source.SetImageCount(9);
  source.fAVI_FrameCount = 4;
  dest.Assign(source);
  for (Integer v : {dest.ImageCount(), dest.TIFF_ImageCount(), dest.GIF_ImageCount(), dest.AVI_FrameCount(),
                    dest.MEDIAFILE_FrameCount()})
    EXPECT_EQ(v, 4);
}

TEST(ParamsAssign, ResolutionFollowsTheSourceEXIFResolution) {
  TFakeParamsOwner owner;
  TIOParamsVals source, dest(&owner);
  source.SetDpiX(300);
  source.fEXIF_XResolution = 72.5;
  // Drops whatever was recorded before the copy, so the list compared below holds just the calls
  // made by Assign.
  owner.ViewDpiX.clear();
  dest.Assign(source);
  EXPECT_EQ(dest.DpiX(), 72);
  EXPECT_EQ(dest.EXIF_XResolution(), 72.5);
  // The owner hears of both steps in order: first the copied 300, then 72 when the EXIF resolution
  // of 72.5 overrides it. Copying them the other way round would leave 300 in place.
  EXPECT_EQ(owner.ViewDpiX, (std::vector<Integer>{300, 72}));
}

// Setting the TIFF orientation also changes the EXIF one, so a copy made through the linked setter
// alone would lose the 6. Direct writes are what make the two differ in the source.
TEST(ParamsAssign, OrientationsKeepTheirOwnSourceValues) {
  TIOParamsVals source, dest;
  source.fTIFF_Orientation = 3;
  source.fEXIF_Orientation = 6;
  dest.Assign(source);
  EXPECT_EQ(dest.TIFF_Orientation(), 3);
  EXPECT_EQ(dest.EXIF_Orientation(), 6);
}

TEST(ParamsAssign, CopiesContentsAndOwnedContainers) {
  TIOParamsVals source, dest;
  source.SetFileName("a.jpg");
  source.SetFileType(3);
  source.fColorMap = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  source.SetJPEG_Quality(55);
  source.SetGIF_TranspColor(TRGB{7, 8, 9});
  source.fGIF_Comments.Add("hello");
  source.fPNG_TextKeys.Add("Title");
  source.fPXM_Comments.Add("pxm");
  source.ICO_Sizes[1] = TIOICOSize{32, 32};
  source.JPEG_MarkerList().AddMarker(JPEG_COM, "c", 1);
  source.IPTC_Info().AddStringItem(2, 120, "caption");
  const char cine[] = "30";
  // The length is passed apart from the text and leaves out the literal's zero byte.
  source.DICOM_Tags().AddTag(0x0018, 0x0040, "IS", cine, 2);
  source.SetEXIF_FNumber(2.8);
  source.SetEXIF_GPSLatitude(10.5);
  source.fEXIF_Bitmap = std::make_unique<TPxBitmap>(4, 3, px24RGB);
  // This call and the next are made for their side effect: asking for the object creates it, so
  // the source has something to copy.
  source.InputICCProfile();
  source.ImagingAnnot();
  source.SetPDF_Author("me");
  source.SetRAW_Camera("cam");
  source.SetBMPRAW_RowAlign(4);
  source.SetXMP_Info("<x/>");
  // Gives the destination a profile that the source lacks, to show that Assign also removes what
  // has no counterpart.
  dest.OutputICCProfile();

  dest.Assign(source);

  EXPECT_EQ(dest.FileName(), "a.jpg");
  EXPECT_EQ(dest.FileType(), 3);
  ASSERT_EQ(dest.ColorMapCount(), 2);
  // Equal contents at a different address: the palette is duplicated, so changing or freeing one
  // object's palette leaves the other intact. The EXIF bitmap is held to the same rule below.
  EXPECT_NE(dest.ColorMap(), source.ColorMap());
  EXPECT_EQ(dest.ColorMap()[1], (TRGB{4, 5, 6}));
  EXPECT_EQ(dest.JPEG_Quality(), 55);
  EXPECT_EQ(dest.GIF_TranspColor(), (TRGB{7, 8, 9}));
  EXPECT_EQ(dest.GIF_Comments()[0], "hello");
  EXPECT_EQ(dest.PNG_TextKeys()[0], "Title");
  EXPECT_EQ(dest.PXM_Comments()[0], "pxm");
  EXPECT_EQ(dest.ICO_Sizes[1], (TIOICOSize{32, 32}));
  EXPECT_EQ(dest.JPEG_MarkerList().Count(), 1);
  EXPECT_EQ(dest.ReadIPTCField(2, 120), "caption");
  EXPECT_EQ(dest.DICOM_Tags().GetTagString(0x0018, 0x0040), "30");
  EXPECT_EQ(dest.EXIF_FNumber(), 2.8);
  // The f-number setter entered this tag in the list; setting the latitude added none.
  EXPECT_EQ(dest.EXIF_Tags(), std::vector<Word>{0x829D});
  EXPECT_DOUBLE_EQ(dest.EXIF_GPSLatitude(), 10.5);
  ASSERT_NE(dest.EXIF_Bitmap(), nullptr);
  EXPECT_NE(dest.EXIF_Bitmap(), source.EXIF_Bitmap());
  EXPECT_EQ(dest.EXIF_Bitmap()->Width(), 4);
  EXPECT_NE(dest.fInputICCProfile, nullptr);
  EXPECT_EQ(dest.fOutputICCProfile, nullptr);  // the source has none
  ASSERT_NE(dest.fImagingAnnot, nullptr);
  // The copied annotation must point to its new holder, not back to the source.
  EXPECT_EQ(dest.fImagingAnnot->Parent(), &dest);
  EXPECT_EQ(dest.PDF_Author(), "me");
  EXPECT_EQ(dest.RAW_Camera(), "cam");
  EXPECT_EQ(dest.BMPRAW_RowAlign(), 4);
  EXPECT_EQ(dest.XMP_Info(), "<x/>");
}

// Warnings describe the last decoding done with that object, so they do not travel with its
// settings. The destination keeps its own values, here the initial zeros.
TEST(ParamsAssign, LeavesWarningsAndMediaDelayAlone) {
  TIOParamsVals source, dest;
  source.SetJPEG_WarningTot(1);
  source.SetJPEG_WarningCode(2);
  source.SetMEDIAFILE_FrameDelayTime(33);
  dest.Assign(source);
  EXPECT_EQ(dest.JPEG_WarningTot(), 0);
  EXPECT_EQ(dest.JPEG_WarningCode(), 0);
  EXPECT_EQ(dest.MEDIAFILE_FrameDelayTime(), 0);
}

// A copy that clears the destination before reading the source would empty the palette and the tag
// list here.
TEST(ParamsAssign, SelfAssignmentKeepsEverything) {
  TIOParamsVals p;
  p.fColorMap = {TRGB{1, 2, 3}};
  p.SetEXIF_FNumber(2.8);
  p.Assign(p);
  EXPECT_EQ(p.ColorMapCount(), 1);
  EXPECT_EQ(p.EXIF_FNumber(), 2.8);
}

TEST(ParamsAssign, CompressionInfoOnly) {
  TIOParamsVals source, dest;
  source.SetBitsPerSample(1);
  source.SetTIFF_Compression(ioTIFF_G4FAX);
  source.fTIFF_Orientation = 5;
  source.SetJPEG_Quality(40);
  source.SetPNG_Filter(ioPNG_FILTER_PAETH);
  source.SetPDF_Compression(ioPDF_JPEG);
  source.SetFileName("x.tif");
  source.SetTIFF_PageName("page");
  source.SetJPEG_Scale(ioJPEG_HALF);
  dest.AssignCompressionInfo(source);
  EXPECT_EQ(dest.BitsPerSample(), 1);
  EXPECT_EQ(dest.TIFF_Compression(), ioTIFF_G4FAX);
  EXPECT_EQ(dest.TIFF_Orientation(), 5);
  // The source's EXIF orientation was never set, so this 5 comes from the TIFF orientation, passed
  // on by the link between the two.
  EXPECT_EQ(dest.EXIF_Orientation(), 5);
  EXPECT_EQ(dest.JPEG_Quality(), 40);
  EXPECT_EQ(dest.PNG_Filter(), ioPNG_FILTER_PAETH);
  EXPECT_EQ(dest.PDF_Compression(), ioPDF_JPEG);
  // From here on the values are defaults: names, page texts and the decoding scale are not part of
  // the compression settings.
  EXPECT_EQ(dest.FileName(), "");
  EXPECT_EQ(dest.TIFF_PageName(), "");
  EXPECT_EQ(dest.JPEG_Scale(), ioJPEG_FULLSIZE);
}

// Every field reachable by name, set away from its default in the source, arrives in the
// copy; only the last decoding's warnings and the media frame delay stay behind.
TEST(ParamsAssign, CopiesEveryNamedField) {
  using namespace params_names;
  const TIOParamsVals fresh;
  TIOParamsVals source;
  std::vector<std::string_view> names;
  for (std::string_view n : kIntegers) {
    source.SetProperty(n, "7");
    names.push_back(n);
  }
  for (const EnumName& e : kEnumerations) {
    const int old = std::stoi(source.GetProperty(e.name));
    // Steps to the next value and wraps at the end, so the result stays valid and differs from the
    // current one: with four values, 3 becomes 0.
    source.SetProperty(e.name, std::to_string((old + 1) % e.count));
    names.push_back(e.name);
  }
  for (std::string_view n : kBooleans) {
    source.SetProperty(n, fresh.GetProperty(n) == "1" ? "0" : "1");
    names.push_back(n);
  }
  for (std::string_view n : kDecimals) {
    // 7.25 has an exact binary form, so its text is the same after each conversion.
    source.SetProperty(n, "7.25");
    names.push_back(n);
  }
  for (std::string_view n : kTexts) {
    source.SetProperty(n, "text of " + std::string(n));
    names.push_back(n);
  }
  for (std::string_view n : kColors) {
    source.SetProperty(n, "1,2,3");
    names.push_back(n);
  }
  // The following values are set without SetProperty, because their names ignore writes or need a
  // special text form.
  source.SetTGA_Date(EncodeDate(2001, 2, 3));
  source.SetFileName("a.tif");
  source.SetFileType(1);
  source.fColorMap = {TRGB{1, 2, 3}};
  source.fPSD_HasPremultipliedAlpha = true;
  source.fTIFF_PhotometInterpret = ioTIFF_CMYK;
  for (std::string_view n : kReadOnly) names.push_back(n);
  names.insert(names.end(), {"TGA_DATE", "COLORMAPITEM0"});

  TIOParamsVals dest;
  dest.Assign(source);

  // For these names the copy must still show the value of a fresh object.
  const std::vector<std::string_view> kept = {"JPEG_WARNINGTOT", "JPEG_WARNINGCODE", "MEDIAFILE_FRAMEDELAYTIME"};
  for (std::string_view n : names) {
    const bool stays = std::find(kept.begin(), kept.end(), n) != kept.end();
    const std::string expected = (stays ? fresh : source).GetProperty(n);
    if (!stays) {
      // Without this check a field that Assign forgets could pass unnoticed, with source and copy
      // both at the default. It also catches a later linked write that puts a field back to its
      // default.
      EXPECT_NE(expected, fresh.GetProperty(n)) << n << " was not set away from its default";
    }
    EXPECT_EQ(dest.GetProperty(n), expected) << n;
  }
  EXPECT_EQ(dest.EXIF_Tags(), source.EXIF_Tags());
}

}  // namespace
