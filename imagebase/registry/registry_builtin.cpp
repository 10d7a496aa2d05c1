// The built-in table. Its order is the order of every lookup and of the file-dialog masks,
// so TIFF's extensions come first and a plug-in never shadows a built-in extension.
#include <array>

#include "imagebase/registry/hdphoto_available.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "imagebase/registry/registry_storage.h"
#include "platform/pximage/global_settings.h"

namespace {

// One row of the constant table. RegisterBuiltin copies its texts into a heap record, which the
// list then owns and others may change.
struct TBuiltinFormat {
  Integer FileType;
  const char* FullName;
  const char* Extensions;
  bool Readable;
  bool Writable;
  TPreviewParams DialogPage;
};

// The array size must equal the number of rows: one row too many does not compile, and one too few
// leaves a zeroed row whose null texts RegisterBuiltin would copy. A row with empty extensions,
// such as the raw bitmap, is found by type number only.
constexpr std::array<TBuiltinFormat, 25> kBuiltinFormats{{
    {ftTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", true, true, {ppTIFF}},
    {ftGIF, "CompuServe Bitmap", "GIF", true, true, {ppGIF}},
    {ftJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", true, true, {ppJPEG}},
    {ftPCX, "PaintBrush", "PCX", true, true, {ppPCX}},
    {ftBMP, "Windows Bitmap", "BMP;DIB;RLE", true, true, {ppBMP}},
    {ftRawPixels, "Raw Bitmap", "", true, true, {}},
    {ftICO, "Windows Icon", "ICO", true, true, {}},
    {ftCUR, "Windows Cursor", "CUR", true, false, {}},
    {ftPNG, "Portable Network Graphics", "PNG", true, true, {ppPNG}},
    {ftDICOM, "DICOM Bitmap", "DCM;DIC;DICOM;V2", true, false, {}},
    {ftWMF, "Windows Metafile", "WMF", true, false, {}},
    {ftEMF, "Enhanced Windows Metafile", "EMF", true, false, {}},
    {ftTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", true, true, {ppTGA}},
    {ftPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", true, true, {}},
    {ftWBMP, "Wireless Bitmap", "WBMP", true, true, {}},
    {ftJP2, "JPEG2000", "JP2", true, true, {ppJ2000}},
    {ftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true, {ppJ2000}},
    {ftPS, "PostScript Level 2", "PS;EPS", false, true, {}},
    {ftPDF, "Adobe PDF", "PDF", false, true, {}},
    {ftDCX, "Multipage PCX", "DCX", true, true, {}},
    {ftCameraRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", true, false, {}},
    {ftPSD, "Photoshop PSD", "PSD", true, true, {}},
    {ftVectorObjects, "Vectorial objects", "PXV", true, true, {}},
    {ftLayers, "Layers", "LYR", true, true, {}},
    {ftLayersAndObjects, "Layers and objects", "ALL", true, true, {}},
}};

// Kept apart from the table because its registration depends on a check at run time.
constexpr TBuiltinFormat kHdPhoto{ftHDPhoto, "Microsoft HD Photo", "WDP;HDP;JXR", true, true, {}};

void RegisterBuiltin(const TBuiltinFormat& format) {
  auto info = std::make_unique<TPxFileFormatInfo>();
  info->FileType = format.FileType;
  info->FullName = format.FullName;
  info->Extensions = format.Extensions;
  info->InternalFormat = true;
  info->DialogPage = format.DialogPage;
  // A null entry is what marks a missing capability: PDF gets only the write marker, so its
  // "*.pdf" appears in a mask for writable formats but not in one for readable formats.
  // SyncGifFormatCapability may later replace both entries of the GIF record.
  info->ReadFunction = format.Readable ? BuiltinReadMarker : nullptr;
  info->WriteFunction = format.Writable ? BuiltinWriteMarker : nullptr;
  info->TryFunction = BuiltinTryMarker;
  // FileFormats() must not be used here: it would enter the call_once of EnsureImageIOUnit again
  // while that is still running this very code.
  FileFormatStorage().push_back(std::move(info));
}

}  // namespace

// Clearing first lets a repeated call rebuild the list without duplicates, but it also frees
// plug-in records, and record pointers obtained earlier become invalid.
void InitFileFormats() {
  FileFormatStorage().clear();
  // The list is a static object, so this pointer stays good however much the list grows.
  PxGlobalSettings().FileFormats = &FileFormatStorage();
  for (const auto& format : kBuiltinFormats) RegisterBuiltin(format);
  // HD Photo is listed only where its codec library can be loaded.
  if (IsWicAvailable()) RegisterBuiltin(kHdPhoto);
}
