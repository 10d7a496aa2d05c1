// Format plug-ins: shared libraries that add formats to the registry through the exports of
// pxp_interface.h. Each format of a library gets one record and a type number from 4096 up;
// the registry's reader, writer and content test of such a format are the routines below.
// Libraries are loaded and unloaded on the main thread while no I/O runs; the list itself
// is not locked.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imageio/plugins/pxp_interface.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"

struct TPxIOPlugin {
  void* libhandle = nullptr;  // one reference on the library per record
  TPXP_ExecuteRead PXP_ExecuteRead = nullptr;
  TPXP_ExecuteWrite PXP_ExecuteWrite = nullptr;
  TPXP_ExecuteTry PXP_ExecuteTry = nullptr;
  TPXP_AddParameter PXP_AddParameter = nullptr;
  TPXP_SetCallBacks PXP_SetCallBacks = nullptr;
  TPXP_Initialize PXP_Initialize = nullptr;
  TPXP_Finalize PXP_Finalize = nullptr;
  TPXP_GetInfo PXP_GetInfo = nullptr;
  TPXP_SetInfo PXP_SetInfo = nullptr;
  Integer FileType = 0;
  // Serialises the calls into this format; none when the plug-in may be called concurrently.
  std::unique_ptr<std::mutex> PluginsCS;
  Integer Capability = 0;
  Integer pluginFormat = 0;
  std::string DLLFileName;
  Boolean use_cdecl = false;
};

// Loads the library and registers each of its formats; answers the type number of the last
// format registered, 0 when none: a library already loaded under the same file name (from
// any folder), a file that cannot be loaded, or one that lacks an export.
Integer LoadFormatPlugin(const std::string& FileName);
// Unregisters every plug-in format and releases the libraries. Also runs when the program
// ends.
void UnloadFormatPlugins();

TPxIOPlugin* FindPluginByType(Integer FileType);
// FileName's name part against those of the loaded libraries.
Boolean IsPluginLoaded(const std::string& FileName);
// The records in loading order.
const std::vector<std::unique_ptr<TPxIOPlugin>>& LoadedPlugins();

// The registry's routines for plug-in formats.
void PluginReadImage(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                     Boolean Preview);
void PluginWriteImage(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
Boolean PluginTryImage(TStream& Stream, Integer TryingFormat);
