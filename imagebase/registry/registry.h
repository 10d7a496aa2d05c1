// The process-wide list of the file formats the system knows, in registration order.
// Built-in records only mark capabilities (the I/O object calls its built-in codecs by type
// number); plug-in records carry working routines. The list is built on the main thread at
// start-up, changed there only while no worker runs, and read without a lock afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

class TStream;
class TPxBitmap;
class TIOParamsVals;
struct TProgressRec;

// Options pages of the parameter dialog that serve a format; stored as two bytes.
enum TPreviewParam : uint8_t { ppALL, ppAUTO, ppJPEG, ppTIFF, ppGIF, ppBMP, ppPCX, ppPNG, ppTGA, ppJ2000 };
using TPreviewParams = TSet<TPreviewParam>;

// Plain routines, so a record can be compared against the built-in markers and a plug-in
// routine finds its own state from the file type it is handed.
using TPxReadImageStream = void (*)(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                                    TProgressRec& Progress, Boolean Preview);
using TPxWriteImageStream = void (*)(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                                     TProgressRec& Progress);
using TPxTryImageStream = Boolean (*)(TStream& Stream, Integer TryingFormat);

struct TPxFileFormatInfo {
  Integer FileType = 0;
  std::string FullName;
  std::string Extensions;  // without dots, ";"-separated, any letter case
  Boolean InternalFormat = false;
  TPreviewParams DialogPage;
  TPxReadImageStream ReadFunction = nullptr;    // nullptr: cannot be read
  TPxWriteImageStream WriteFunction = nullptr;  // nullptr: cannot be written
  TPxTryImageStream TryFunction = nullptr;      // nullptr: no content test
};

// Capability markers of the built-in records: they do nothing, and the test answers False,
// so the registry walk of content detection never claims a built-in format.
void BuiltinReadMarker(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                       TProgressRec& Progress, Boolean Preview);
void BuiltinWriteMarker(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                        TProgressRec& Progress);
Boolean BuiltinTryMarker(TStream& Stream, Integer TryingFormat);

using TPxFileFormatList = std::vector<std::unique_ptr<TPxFileFormatInfo>>;

// The global list (also reachable as PxGlobalSettings().FileFormats); the built-in table
// is registered on first use.
TPxFileFormatList& FileFormats();

// Rebuilds the list from the built-in table (dropping any earlier records).
void InitFileFormats();
// Frees every record; the list stays, empty.
void FreeFileFormats();

// The list owns the record from now on.
void RegisterFileFormat(std::unique_ptr<TPxFileFormatInfo> Info);
// An absent type is ignored.
void UnregisterFileFormat(Integer FileType);

// Lookups never raise: unknown types and extensions give nullptr or the empty text.
TPxFileFormatInfo* FindFormatByType(Integer FileType);
// Ext in any letter case, with or without its leading dot; the first record in list order
// that has it wins, so a later plug-in never shadows a built-in format.
TPxFileFormatInfo* FindFormatByExtension(std::string_view Ext);
// The Index-th (from 0) ";"-separated piece of the type's extensions, as registered.
std::string GetFormatExtension(Integer FileType, Integer Index);
// Counts pieces up to the first empty one.
Integer CountFormatExtensions(Integer FileType);

// A file-dialog mask: "*.tif;*.tiff;..." for the readable and/or writable formats, in list
// order, lower case, optionally followed by the media extensions.
void ListSupportedExtensions(Boolean Readable, Boolean Writable, Boolean IncludeMedia,
                             std::string& Mask);
// True when a registered reader claims the name's extension; the media extensions answer
// AcceptMedia instead. Called for every file while a thumbnail grid fills.
Boolean IsLoadableFileName(std::string_view FileName, Boolean AcceptMedia);

// Makes the GIF record's read and write entries follow the global LZW decoder and encoder.
void SyncGifFormatCapability();
