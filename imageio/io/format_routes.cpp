/*
 * Maps format type numbers, and for file saves also extensions, to the TPxImageIO members that do
 * the work. Constant tables hold member pointers wrapped in routes, and the lookup functions scan
 * them from the top and return a copy of the route. Nothing is called here: the caller tests the
 * route and then applies it to an I/O object. An empty route means that no built-in member serves
 * the request, and applying one silently does nothing.
 */
#include "imageio/io/format_routes.h"

#include <array>

#include "imagebase/registry/file_types.h"

namespace {

struct TFileLoadRow {
  Integer FileType;
  TPxFileRoute Load;
};

// TIFF and GIF loads return a count, so their pointers go in the second place of the route, after
// a nullptr for the plain one. Raw pixels have no row here; BuiltinFileLoad adds them on request.
// The array length must grow with each new row, or the table does not compile.
constexpr std::array<TFileLoadRow, 18> kFileLoads{{
    {ftTIFF, {nullptr, &TPxImageIO::LoadFromFileTIFF}},
    {ftGIF, {nullptr, &TPxImageIO::LoadFromFileGIF}},
    {ftJPEG, {&TPxImageIO::LoadFromFileJpeg}},
    {ftPCX, {&TPxImageIO::LoadFromFilePCX}},
    {ftBMP, {&TPxImageIO::LoadFromFileBMP}},
    {ftICO, {&TPxImageIO::LoadFromFileICO}},
    {ftCUR, {&TPxImageIO::LoadFromFileCUR}},
    {ftPNG, {&TPxImageIO::LoadFromFilePNG}},
    {ftTGA, {&TPxImageIO::LoadFromFileTGA}},
    {ftPXM, {&TPxImageIO::LoadFromFilePXM}},
    {ftJP2, {&TPxImageIO::LoadFromFileJP2}},
    {ftJ2K, {&TPxImageIO::LoadFromFileJ2K}},
    {ftWBMP, {&TPxImageIO::LoadFromFileWBMP}},
    {ftDCX, {&TPxImageIO::LoadFromFileDCX}},
    {ftCameraRAW, {&TPxImageIO::LoadFromFileRAW}},
    {ftPSD, {&TPxImageIO::LoadFromFilePSD}},
    {ftDICOM, {&TPxImageIO::LoadFromFileDICOM}},
    {ftHDPhoto, {&TPxImageIO::LoadFromFileHDP}},
}};

struct TStreamRow {
  Integer FileType;
  TPxStreamRoute Route;
};

// Unlike the file table, this one lists raw pixels directly, and BuiltinStreamLoad filters them
// out when the type came from content detection.
constexpr std::array<TStreamRow, 19> kStreamLoads{{
    {ftTIFF, {nullptr, &TPxImageIO::LoadFromStreamTIFF}},
    {ftGIF, {nullptr, &TPxImageIO::LoadFromStreamGIF}},
    {ftJPEG, {&TPxImageIO::LoadFromStreamJpeg}},
    {ftPCX, {&TPxImageIO::LoadFromStreamPCX}},
    {ftBMP, {&TPxImageIO::LoadFromStreamBMP}},
    {ftICO, {&TPxImageIO::LoadFromStreamICO}},
    {ftCUR, {&TPxImageIO::LoadFromStreamCUR}},
    {ftPNG, {&TPxImageIO::LoadFromStreamPNG}},
    {ftTGA, {&TPxImageIO::LoadFromStreamTGA}},
    {ftPXM, {&TPxImageIO::LoadFromStreamPXM}},
    {ftJP2, {&TPxImageIO::LoadFromStreamJP2}},
    {ftJ2K, {&TPxImageIO::LoadFromStreamJ2K}},
    {ftWBMP, {&TPxImageIO::LoadFromStreamWBMP}},
    {ftDCX, {&TPxImageIO::LoadFromStreamDCX}},
    {ftCameraRAW, {&TPxImageIO::LoadFromStreamRAW}},
    {ftRawPixels, {&TPxImageIO::LoadFromStreamBMPRAW}},
    {ftPSD, {&TPxImageIO::LoadFromStreamPSD}},
    {ftDICOM, {&TPxImageIO::LoadFromStreamDICOM}},
    {ftHDPhoto, {&TPxImageIO::LoadFromStreamHDP}},
    }};

// The save table. Its order decides between a type number and an extension that name
// different groups: the first group that matches either wins.
struct TFileSaveRow {
  Integer FileType;
  std::array<std::string_view, 6> Extensions;  // unused places empty
  TPxFileRoute Save;  // empty: a format of the platform views, which this system lacks
};

// For example, type ftPNG with ".jpg" gives the JPEG writer because the JPEG row comes first, and
// type ftJPEG with ".png" gives it too. Moving a row can therefore change which format such a call
// writes. The Targa row fills all six extension places, so a seventh needs a larger array in
// TFileSaveRow.
constexpr TFileSaveRow kFileSaves[] = {
    {ftJPEG, {".jpg", ".jpeg", ".jpe", ".jif"}, {&TPxImageIO::SaveToFileJpeg}},
    {ftJP2, {".jp2"}, {&TPxImageIO::SaveToFileJP2}},
    {ftJ2K, {".j2k", ".jpc", ".j2c"}, {&TPxImageIO::SaveToFileJ2K}},
    {ftPCX, {".pcx"}, {&TPxImageIO::SaveToFilePCX}},
    {ftDCX, {".dcx"}, {&TPxImageIO::SaveToFileDCX}},
    {ftGIF, {".gif"}, {&TPxImageIO::SaveToFileGIF}},
    {ftTIFF, {".tif", ".tiff", ".fax", ".g3f", ".g3n"}, {&TPxImageIO::SaveToFileTIFF}},
    {ftPNG, {".png"}, {&TPxImageIO::SaveToFilePNG}},
    {ftBMP, {".bmp", ".dib", ".rle"}, {&TPxImageIO::SaveToFileBMP}},
    {ftTGA, {".tga", ".targa", ".vda", ".icb", ".vst", ".win"}, {&TPxImageIO::SaveToFileTGA}},
    {ftPXM, {".pxm", ".pbm", ".pgm", ".ppm"}, {&TPxImageIO::SaveToFilePXM}},
    {ftICO, {".ico"}, {&TPxImageIO::SaveToFileICO}},
    {ftWBMP, {".wbmp"}, {&TPxImageIO::SaveToFileWBMP}},
    {ftPS, {".ps", ".eps"}, {&TPxImageIO::SaveToFilePS}},
    {ftPDF, {".pdf"}, {&TPxImageIO::SaveToFilePDF}},
    {ftPSD, {".psd"}, {&TPxImageIO::SaveToFilePSD}},
    {ftHDPhoto, {".hdp", ".wdp", ".jxr"}, {&TPxImageIO::SaveToFileHDP}},
    {ftLayersAndObjects, {".all"}, {}},
    {ftLayers, {".lyr"}, {}},
};

// Cursors, camera RAW and DICOM are read only and have no row. Raw pixels have none either, so
// their stream writer is reached only by calling the member itself.
constexpr std::array<TStreamRow, 17> kStreamSaves{{
    {ftTIFF, {&TPxImageIO::SaveToStreamTIFF}},
    {ftGIF, {&TPxImageIO::SaveToStreamGIF}},
    {ftJPEG, {&TPxImageIO::SaveToStreamJpeg}},
    {ftPCX, {&TPxImageIO::SaveToStreamPCX}},
    {ftBMP, {&TPxImageIO::SaveToStreamBMP}},
    {ftICO, {&TPxImageIO::SaveToStreamICO}},
    {ftPNG, {&TPxImageIO::SaveToStreamPNG}},
    {ftTGA, {&TPxImageIO::SaveToStreamTGA}},
    {ftPXM, {&TPxImageIO::SaveToStreamPXM}},
    {ftJP2, {&TPxImageIO::SaveToStreamJP2}},
    {ftJ2K, {&TPxImageIO::SaveToStreamJ2K}},
    {ftWBMP, {&TPxImageIO::SaveToStreamWBMP}},
    {ftPS, {&TPxImageIO::SaveToStreamPS}},
    {ftPDF, {&TPxImageIO::SaveToStreamPDF}},
    {ftDCX, {&TPxImageIO::SaveToStreamDCX}},
    {ftPSD, {&TPxImageIO::SaveToStreamPSD}},
    {ftHDPhoto, {&TPxImageIO::SaveToStreamHDP}},
}};

// A template because the load and save tables differ in length and so are different std::array
// types.
template <class Rows>
TPxStreamRoute Find(const Rows& rows, Integer type) {
  for (const auto& row : rows)
    if (row.FileType == type) return row.Route;
  return {};
}

}  // namespace

TPxFileRoute BuiltinFileLoad(Integer FileType, bool WithRawPixels) {
  // Tested before the table, so without the flag a raw pixel type falls through to the empty
  // route.
  if (WithRawPixels && FileType == ftRawPixels)
    return {&TPxImageIO::LoadFromFileBMPRAW};
  for (const auto& row : kFileLoads)
    if (row.FileType == FileType) return row.Load;
  return {};
}

TPxStreamRoute BuiltinStreamLoad(Integer FileType, bool ByContent) {
  // Refuses both types before the lookup, although the table has rows for them.
  if (ByContent && (FileType == ftWBMP || FileType == ftRawPixels)) return {};
  return Find(kStreamLoads, FileType);
}

TPxFileRoute BuiltinFileSave(Integer ImageFormat, std::string_view Ext) {
  for (const TFileSaveRow& row : kFileSaves) {
    bool match = row.FileType == ImageFormat;
    // The test for empty places matters when Ext is empty: without it the unused places of the
    // JPEG row would match, and a name without an extension would be saved as JPEG whatever its
    // type.
    for (std::string_view e : row.Extensions) match = match || (!e.empty() && e == Ext);
    // A matching row without a writer does not end the search. Type ftLayers with ".lyr" matches
    // only such a row and ends with the empty route, while ftLayers with ".png" has already
    // returned the PNG writer.
    if (match && bool(row.Save)) return row.Save;
  }
  return {};
}

TPxStreamRoute BuiltinStreamSave(Integer FileType) { return Find(kStreamSaves, FileType); }
