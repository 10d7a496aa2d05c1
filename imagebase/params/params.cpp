/*
 * Implements the writers that keep linked fields equal and the accessors that create annotations
 * and ICC profiles on demand. Construction runs the full default setup, which itself calls several
 * of these writers. The resolution writers also report each new value to the owner, if there is
 * one.
 */
#include "imagebase/params/params.h"

// The owner is stored before SetDefaultParams because that asks it for its bitmap and reports the
// default resolution to it while this object is still under construction.
TIOParamsVals::TIOParamsVals(TIOParamsOwner* PxIO) : fPxImageIO(PxIO) { SetDefaultParams(); }

TIOParamsVals::~TIOParamsVals() = default;

void TIOParamsVals::SetDpiX(Integer v) {
  fDpiX = v;
  fEXIF_XResolution = v;
  if (fPxImageIO) fPxImageIO->ParamsOwnerDpiXChanged(v);
}

void TIOParamsVals::SetDpiY(Integer v) {
  fDpiY = v;
  fEXIF_YResolution = v;
  if (fPxImageIO) fPxImageIO->ParamsOwnerDpiYChanged(v);
}

void TIOParamsVals::SetDpi(Integer v) {
  SetDpiX(v);
  SetDpiY(v);
}

void TIOParamsVals::SetEXIF_XResolution(Double v) {
  // The order matters: SetDpiX puts the truncated value into the EXIF field as well, so 72.5 gives
  // 72 in both before the next line restores 72.5.
  SetDpiX(Integer(Trunc(v)));
  fEXIF_XResolution = v;
}

void TIOParamsVals::SetEXIF_YResolution(Double v) {
  SetDpiY(Integer(Trunc(v)));
  fEXIF_YResolution = v;
}

void TIOParamsVals::SetImageIndex(Integer v) {
  fImageIndex = fTIFF_ImageIndex = fGIF_ImageIndex = fDCX_ImageIndex = fICO_ImageIndex =
      fCUR_ImageIndex = v;
}

void TIOParamsVals::SetImageCount(Integer v) {
  fImageCount = fTIFF_ImageCount = fGIF_ImageCount = fAVI_FrameCount = fMEDIAFILE_FrameCount = v;
}

void TIOParamsVals::SetEnableAdjustOrientation(Boolean v) {
  fEnableAdjustOrientation = fTIFF_EnableAdjustOrientation = fJPEG_EnableAdjustOrientation = v;
}

void TIOParamsVals::SetGetThumbnail(Boolean v) {
  fGetThumbnail = fJPEG_GetExifThumbnail = fRAW_GetExifThumbnail = v;
}

void TIOParamsVals::SetJPEG_GetExifThumbnail(Boolean v) { fJPEG_GetExifThumbnail = fGetThumbnail = v; }

void TIOParamsVals::SetTIFF_Orientation(Integer v) { fTIFF_Orientation = fEXIF_Orientation = v; }

void TIOParamsVals::SetEXIF_Orientation(Integer v) { fTIFF_Orientation = fEXIF_Orientation = v; }

TPxImagingAnnot& TIOParamsVals::ImagingAnnot() {
  if (!fImagingAnnot) fImagingAnnot = std::make_unique<TPxImagingAnnot>(this);
  return *fImagingAnnot;
}

namespace {
TPxICC& CreatedProfile(std::unique_ptr<TPxICC>& profile) {
  if (!profile) profile = std::make_unique<TPxICC>();
  return *profile;
}
}  // namespace

TPxICC& TIOParamsVals::InputICCProfile() { return CreatedProfile(fInputICCProfile); }
TPxICC& TIOParamsVals::OutputICCProfile() { return CreatedProfile(fOutputICCProfile); }
TPxICC& TIOParamsVals::DefaultICCProfile() { return CreatedProfile(fDefaultICCProfile); }

void TIOParamsVals::FreeColorMap() { std::vector<TRGB>().swap(fColorMap); }
