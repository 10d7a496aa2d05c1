/*
 * Loads format libraries and keeps one record per format in a list that lives until the program
 * ends. LoadFormatPlugin opens the library, binds its exports, asks it about the format through a
 * short TPluginCall, then stores the record and registers the format. Lookups walk the same list,
 * and Unload undoes both the registration and the library reference.
 */
#include "imageio/plugins/format_plugins.h"

#include <dlfcn.h>

#include "imageio/plugins/plugin_call.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"

namespace {

using TPluginList = std::vector<std::unique_ptr<TPxIOPlugin>>;

// Emptied when the program ends. The registry is made first, so it is destroyed after the
// list and the records can still be taken out of it.
void Unload(TPluginList& list) {
  for (auto& p : list) {
    // The format leaves the registry before its library reference is released, so the registry
    // never offers a format whose code may be gone.
    UnregisterFileFormat(p->FileType);
    dlclose(p->libhandle);
  }
  list.clear();
}

struct TPluginListOwner {
  TPluginList list;
  ~TPluginListOwner() { Unload(list); }
};

TPluginListOwner& Owner() {
  FileFormats();
  static TPluginListOwner owner;
  return owner;
}

// A library that reports more formats than this is not believed.
constexpr Integer kMaxFormatsPerLibrary = 64;

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// T is the entry's own function pointer type, deduced from the field passed in, so the cast
// follows the field's declaration.
template <typename T>
bool Bind(void* lib, const char* name, T& entry) {
  entry = reinterpret_cast<T>(dlsym(lib, name));
  return entry != nullptr;
}

bool BindEntryPoints(void* lib, TPxIOPlugin& p) {
  // The chain stops at the first missing export, leaving later entries null; the caller then drops
  // the whole record.
  return Bind(lib, "PXP_ExecuteRead", p.PXP_ExecuteRead) && Bind(lib, "PXP_ExecuteWrite", p.PXP_ExecuteWrite) &&
         Bind(lib, "PXP_ExecuteTry", p.PXP_ExecuteTry) && Bind(lib, "PXP_AddParameter", p.PXP_AddParameter) &&
         Bind(lib, "PXP_SetCallBacks", p.PXP_SetCallBacks) && Bind(lib, "PXP_Initialize", p.PXP_Initialize) &&
         Bind(lib, "PXP_Finalize", p.PXP_Finalize) && Bind(lib, "PXP_GetInfo", p.PXP_GetInfo) &&
         Bind(lib, "PXP_SetInfo", p.PXP_SetInfo);
}

}  // namespace

const std::vector<std::unique_ptr<TPxIOPlugin>>& LoadedPlugins() { return Owner().list; }

Boolean IsPluginLoaded(const std::string& FileName) {
  const std::string name = NamePart(FileName);
  for (const auto& p : Owner().list)
    if (NamePart(p->DLLFileName) == name) return true;
  return false;
}

TPxIOPlugin* FindPluginByType(Integer FileType) {
  for (const auto& p : Owner().list)
    if (p->FileType == FileType) return p.get();
  return nullptr;
}

Integer LoadFormatPlugin(const std::string& FileName) {
  // Checked once, before the loop: the records added below share this file name and would
  // otherwise block each other.
  if (FileName.empty() || IsPluginLoaded(FileName)) return 0;
  TPluginList& list = Owner().list;
  Integer result = 0;
  for (Integer i = 0; i < kMaxFormatsPerLibrary; ++i) {
    // Opening a library again gives the same handle and raises its reference count, which matches
    // the one dlclose per record in Unload.
    void* lib = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) break;
    auto plugin = std::make_unique<TPxIOPlugin>();
    plugin->libhandle = lib;
    plugin->use_cdecl = dlsym(lib, "PXP_UseCDECL") != nullptr;
    if (!BindEntryPoints(lib, *plugin)) {
      // This record never enters the list, so its reference is given back here. Formats registered
      // in earlier passes stay.
      dlclose(lib);
      break;
    }
    plugin->pluginFormat = i;
    plugin->DLLFileName = FileName;
    // Numbers follow the list's length: with two records present the next gets ftFirstPlugin + 2.
    // They stay unique because records are only removed all together.
    plugin->FileType = ftFirstPlugin + Integer(list.size());
    TPXPCallContext context;
    TPluginCall call(*plugin, context);
    // A library that does not answer counts as having one format.
    const Integer count = call.IntInfo(PXP_INFO_FORMATCOUNT, 1);
    plugin->Capability = call.IntInfo(PXP_INFO_CAPABILITY, 0);
    // The capability is known only after the call was opened, so this first call runs without a
    // lock; later calls find the mutex.
    if (!(plugin->Capability & PXP_CONCURRENT)) plugin->PluginsCS = std::make_unique<std::mutex>();
    auto info = std::make_unique<TPxFileFormatInfo>();
    info->FileType = plugin->FileType;
    info->FullName = call.TextInfo(PXP_INFO_FORMATNAME);
    info->Extensions = call.TextInfo(PXP_INFO_EXTENSIONS);
    info->InternalFormat = false;
    if (plugin->Capability & PXP_CAN_READ) {
      info->ReadFunction = PluginReadImage;
      info->TryFunction = PluginTryImage;
    }
    if (plugin->Capability & PXP_CAN_WRITE) info->WriteFunction = PluginWriteImage;
    // The handle is closed before the format becomes reachable through the registry. The
    // destructor's second Finish does nothing.
    call.Finish();
    result = plugin->FileType;
    list.push_back(std::move(plugin));
    RegisterFileFormat(std::move(info));
    // With a count of 3, the passes for formats 0, 1 and 2 run, and the last one stops here.
    if (i + 1 >= count) break;
  }
  return result;
}

void UnloadFormatPlugins() { Unload(Owner().list); }
