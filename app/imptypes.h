// Records and enumerations that travel between the viewer, the save engine, the watermark
// model and the import manager. Enumeration ordinals are stored in settings and template
// files, so their order is fixed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"
#include "platform/widgets/font_style.h"
#include "ui/render_operation.h"

enum TImageEffect : uint8_t { pxNone, pxBW, pxSepia };

// The operation a frame runs; ptNone while it is idle.
enum TProgressType : uint8_t {
  ptNone, ptFlashCopy, ptCameraCopy, ptMove, ptDelete, ptRotate, ptSaveFiles, ptRenderPercent,
  ptRenderAni, ptOpenFiles
};

enum TImageAction : uint8_t {
  iaRotateLeft, iaRotateRight, iaDelete, iaDeleteSelection, iaDeleteSelectionAndFile
};

enum TRenderEffect : uint8_t {
  reNone, reAutoEn, reAutoWB, reBW, reSepia, reGamma, reBrightContr, reRGB, reLumSaturation,
  reTemperature, reTint, reSharpness
};

// A camera, or a memory card (a removable mount holding a "DCIM" folder).
enum TDeviceType : uint8_t { dtCamera, dtFlash };

// TIFF compression in the order the save dialog lists it.
enum TTiffComp : uint8_t { tcNone, tcLZW, tcJpeg, tcRLE, tcZip, tcAdobeZip };

enum TWatermarkPosition : uint8_t { wpLeftTop, wpRightTop, wpLeftBottom, wpRightBottom, wpCenter };

// Only the first three are drawn.
enum TWatermarkType : uint8_t { wtText, wtLogo, wtLines, wtExif, wtQRCode, wt };

// The viewer's adjustments; the defaults are the neutral values.
struct TRenderOptions {
  Boolean AutoEnhance = false;
  Boolean AutoWB = false;
  TImageEffect ImageEffect = pxNone;
  Double Gamma = 1.0;
  Integer Brightness = 0;
  Integer Contrast = 0;
  Integer Luminance = 0;
  Integer Saturation = 0;
  Integer Temperature = 6500;
  Integer Tint = 0;
  Integer Sharpness = 0;
  Integer RChannel = 0;
  Integer BChannel = 0;
  Integer GChannel = 0;
  Integer RotationAngle = 0;
  bool operator==(const TRenderOptions&) const = default;
};

struct TWatermarkFont {
  std::string Name;
  Integer Size = 0;
  TColor Color = 0;
  TFontStyles Style;
  bool operator==(const TWatermarkFont&) const = default;
};

// One watermark. A value-initialised record is all zeros and empty texts.
struct TWatermarkOptions {
  TWatermarkType WatermarkType = wtText;
  TWatermarkPosition PositionZone = wpLeftTop;
  Integer PosX = 0;
  Integer PosY = 0;
  std::string Text;
  TWatermarkFont TextFont;
  TPxRenderOperation TextBlending = roNormal;
  Integer TextOpasity = 0;
  Integer TextBlur = 0;
  Boolean Shadow = false;
  Integer SOffsetX = 0;
  Integer SOffsetY = 0;
  TColor SColor = 0;
  TPxRenderOperation SBlending = roNormal;
  Integer SBlur = 0;
  Integer SOpasity = 0;
  std::string LPath;
  Integer LOpasity = 0;
  TPxRenderOperation LBlending = roNormal;
  Integer LScale = 0;
  TColor LinesColor = 0;
  Integer LinesOpasity = 0;
  Integer LinesECenterX = 0;
  Integer LinesECenterY = 0;
  Integer LinesThickness = 0;
  Integer LinesAngle = 0;
  TPxRenderOperation LinesBlending = roNormal;
  bool operator==(const TWatermarkOptions&) const = default;
};

// A template on its way from the viewer to the save engine.
using TWatermarksArray = std::vector<TWatermarkOptions>;

// Per-device import settings, kept in a settings-file section named after the device.
struct TDeviceOptions {
  std::string Name;
  Boolean DeleteAfterImport = false;
  std::string DownloadPath;
  Boolean CreateSubfolder = false;
  Boolean ImportAutomatically = false;
  std::string SubfolderName;
  Boolean SubfolderDate = false;
  bool operator==(const TDeviceOptions&) const = default;
};

struct TDevice {
  TDeviceType DeviceType = dtCamera;
  std::string DevicePath;  // a card's mount point, a camera's port
  Integer DevicePhotosNum = 0;
  Integer CameraID = 0;
  TDeviceOptions DeviceOptions;
  std::string CameraModel;  // the camera library's model name, which picks its driver
};

// A memory card on a removable mount.
struct TFlashData {
  std::string Name;    // volume label
  std::string Serial;  // never filled
  std::string Path;    // mount point
};
using TFlashArray = std::vector<TFlashData>;
