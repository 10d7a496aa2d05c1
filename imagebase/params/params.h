// Everything about one image that is not its pixels: size, resolution, sample layout,
// palette, the file type it came from, the options every format's writer obeys, and the
// metadata (EXIF with GPS, IPTC, XMP, ICC profiles, JPEG markers, annotations, DICOM tags).
// Every I/O object owns one; readers fill it, writers read it.
//
// Each property X keeps its value in the public field fX. Callers go through X() and
// SetX(v): several writers keep linked fields in step (resolution and EXIF resolution, the
// image index and count of every multi-image format, the orientation, the EXIF tag list).
// A codec that must not trigger those rules writes the field itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imagebase/metadata/dicom_tags.h"
#include "imagebase/metadata/imaging_annot.h"
#include "imagebase/metadata/iptc_info_list.h"
#include "imagebase/metadata/marker_list.h"
#include "imagebase/cms/icc.h"
#include "imagebase/params/params_exif_fields.h"
#include "imagebase/params/params_format_fields.h"
#include "imagebase/params/params_owner.h"
#include "imagebase/params/params_property.h"
#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_format.h"
#include "platform/pximage/resample_filter.h"

class TIOParamsVals : public TIOFormatParams, public TIOEXIFParams {
 public:
  // owner may be nullptr: the object then never touches a view or a container.
  explicit TIOParamsVals(TIOParamsOwner* PxIO = nullptr);
  ~TIOParamsVals();
  TIOParamsVals(const TIOParamsVals&) = delete;
  TIOParamsVals& operator=(const TIOParamsVals&) = delete;

  TIOParamsOwner* PxImageIO() const { return fPxImageIO; }

  // --- Common fields -------------------------------------------------------------------
  BW_PROPERTY(Integer, BitsPerSample)
  // The file the image was read from; cleared when it was read from a stream.
  BW_PROPERTY(std::string, FileName)
  BW_PROPERTY(Integer, SamplesPerPixel)
  BW_PROPERTY(Integer, Width)
  BW_PROPERTY(Integer, Height)
  BW_LINKED_PROPERTY(Integer, DpiX)
  BW_LINKED_PROPERTY(Integer, DpiY)
  // The file type number of the registry; 0 when unknown or not read.
  BW_PROPERTY(Integer, FileType)
  BW_LINKED_PROPERTY(Integer, ImageIndex)
  BW_LINKED_PROPERTY(Integer, ImageCount)
  BW_LINKED_PROPERTY(Boolean, GetThumbnail)
  // The icon and cursor readers take the stream as one icon resource, without directory.
  BW_PROPERTY(Boolean, IsResource)
  BW_LINKED_PROPERTY(Boolean, EnableAdjustOrientation)
  // Size of the stored image before any scaled decoding.
  BW_PROPERTY(Integer, OriginalWidth)
  BW_PROPERTY(Integer, OriginalHeight)

 public:
  // Rule: writing the resolution also writes the EXIF resolution and an attached view's.
  void SetDpiX(Integer v);
  void SetDpiY(Integer v);
  Integer Dpi() const { return fDpiX; }
  void SetDpi(Integer v);

  // One value shared by the image index of every multi-image format.
  void SetImageIndex(Integer v);
  void SetTIFF_ImageIndex(Integer v) { SetImageIndex(v); }
  void SetGIF_ImageIndex(Integer v) { SetImageIndex(v); }
  void SetDCX_ImageIndex(Integer v) { SetImageIndex(v); }
  void SetICO_ImageIndex(Integer v) { SetImageIndex(v); }
  void SetCUR_ImageIndex(Integer v) { SetImageIndex(v); }

  // One value shared by the image and frame counts.
  void SetImageCount(Integer v);
  void SetTIFF_ImageCount(Integer v) { SetImageCount(v); }
  void SetGIF_ImageCount(Integer v) { SetImageCount(v); }
  void SetAVI_FrameCount(Integer v) { SetImageCount(v); }
  void SetMEDIAFILE_FrameCount(Integer v) { SetImageCount(v); }

  // Also sets the TIFF and JPEG flags; those, written alone, change only themselves.
  void SetEnableAdjustOrientation(Boolean v);
  // Also sets the JPEG and RAW flags; the JPEG flag sets this one back, the RAW flag not.
  void SetGetThumbnail(Boolean v);
  void SetJPEG_GetExifThumbnail(Boolean v);

  // The TIFF orientation and the EXIF orientation are one value.
  void SetTIFF_Orientation(Integer v);
  void SetEXIF_Orientation(Integer v);

  // Stores the fractional EXIF value after writing its truncation as the resolution.
  void SetEXIF_XResolution(Double v);
  void SetEXIF_YResolution(Double v);

  const Integer& JPEG_OriginalWidth() const { return fOriginalWidth; }
  void SetJPEG_OriginalWidth(Integer v) { fOriginalWidth = v; }
  const Integer& JPEG_OriginalHeight() const { return fOriginalHeight; }
  void SetJPEG_OriginalHeight(Integer v) { fOriginalHeight = v; }

  // --- Owned metadata containers -------------------------------------------------------
  TPxMarkerList& JPEG_MarkerList() { return fJPEG_MarkerList; }
  const TPxMarkerList& JPEG_MarkerList() const { return fJPEG_MarkerList; }
  TPxIPTCInfoList& IPTC_Info() { return fIPTC_Info; }
  const TPxIPTCInfoList& IPTC_Info() const { return fIPTC_Info; }
  TPxDICOMTags& DICOM_Tags() { return fDICOM_Tags; }
  const TPxDICOMTags& DICOM_Tags() const { return fDICOM_Tags; }
  // Created on first use.
  TPxImagingAnnot& ImagingAnnot();
  TPxICC& InputICCProfile();
  TPxICC& OutputICCProfile();
  TPxICC& DefaultICCProfile();

  TPxMarkerList fJPEG_MarkerList;
  TPxIPTCInfoList fIPTC_Info;
  TPxDICOMTags fDICOM_Tags;
  std::unique_ptr<TPxImagingAnnot> fImagingAnnot;
  std::unique_ptr<TPxICC> fInputICCProfile;
  std::unique_ptr<TPxICC> fOutputICCProfile;
  std::unique_ptr<TPxICC> fDefaultICCProfile;

  // The XMP packet as text.
  BW_PROPERTY(std::string, XMP_Info)

 public:
  // Readers may keep the file's own pixel format (1-bit, palette, gray, CMYK, 48-bit)
  // instead of converting to 24-bit RGB.
  Boolean IsNativePixelFormat = false;

  // The palette of a palette image as read. A reader calls FreeColorMap and then fills
  // fColorMap; ColorMap() is nullptr when there is none.
  const TRGB* ColorMap() const { return fColorMap.empty() ? nullptr : fColorMap.data(); }
  Integer ColorMapCount() const { return Integer(fColorMap.size()); }
  void FreeColorMap();
  std::vector<TRGB> fColorMap;

  // --- Operations ----------------------------------------------------------------------
  // Every field to its default (also run by the constructor).
  void SetDefaultParams();
  // Drops the metadata of the previous image before a read; options stay.
  void ResetInfo();
  // Every EXIF and GPS field to its absent value; drops the EXIF thumbnail, the maker note
  // and the first EXIF APP1 marker.
  void ResetEXIF();
  // Becomes a copy of source (except the owner and the last decoding's warnings).
  void Assign(const TIOParamsVals& source);
  // Copies only what decides how an image is encoded.
  void AssignCompressionInfo(const TIOParamsVals& source);

  // IPTC datasets by record and data set number. Keywords (2:25) read as one text joined
  // with ", " and are written from a comma-separated text.
  std::string ReadIPTCField(Integer iRecNo, Integer iFieldIndex) const;
  void ReadIPTCField(Integer iRecNo, Integer iFieldIndex, TStringList& Dest) const;
  void WriteIPTCField(Integer iRecNo, Integer iFieldIndex, const std::string& Value);
  void WriteIPTCField(Integer iRecNo, Integer iFieldIndex, const TStringList& ssValues);
  void ClearIPTCField(Integer iRecNo, Integer iFieldIndex);
  std::string GetIPTC_Photoshop(Integer FieldID) const { return ReadIPTCField(2, FieldID); }
  void SetIPTC_Photoshop(Integer FieldID, const std::string& Value) { WriteIPTCField(2, FieldID, Value); }

  // The EXIF thumbnail becomes the owner's image resampled to Width x Height: a side of -1
  // follows the aspect ratio, 0 keeps the image's side. Nothing happens without an owner
  // that holds an image.
  void UpdateEXIFThumbnail(Integer Width, Integer Height, TResampleFilter ResampleFilter);

  // The format's display name with its first extension and a suffix telling the variant,
  // e.g. "... (JPG) YCbCr".
  std::string FileTypeStr() const;
  // Milliseconds one frame is shown; 0 for formats without frames.
  Integer ImageDelayTime() const;

  // Field access by upper-case name and text value, for format plug-ins. An unknown name
  // reads "INVALID PROPERTY" and is ignored on writing.
  std::string GetProperty(std::string_view Prop) const;
  void SetProperty(std::string_view Prop, std::string_view Value);

 private:
  void SetGIFDefaults();
  void SetTIFFDefaults();
  void SetJPEGDefaults();
  void SetOtherFormatDefaults();
  void SetDocumentAndRawDefaults();
  void AssignFormatFields(const TIOParamsVals& source);
  void AssignDocumentAndRawFields(const TIOParamsVals& source);

  TIOParamsOwner* fPxImageIO;
};
