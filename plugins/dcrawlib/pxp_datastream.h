// The host's stream, reached through the plug-in interface's callbacks. The RAW decoders run
// in a process of their own, which cannot call into the host, so the file is read here first,
// into a block that process maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <vector>

#include "codecs/common/isolated_source.h"
#include "codecs/more/raw/raw_isolated.h"
#include "imageio/plugins/pxp_interface.h"

struct TPxpStreamCallbacks {
  TPXP_Read Read = nullptr;
  TPXP_PositionSet PositionSet = nullptr;
  TPXP_PositionGet PositionGet = nullptr;
  TPXP_Length Length = nullptr;
  void* UserData = nullptr;
};

// The bytes from where the host's stream stands to its end.
struct THostFile {
  THostFile() = default;
  THostFile(THostFile&&) = default;
  THostFile& operator=(THostFile&&) = default;
  // The block is kept by the thread for its next file.
  ~THostFile();
  std::unique_ptr<TSharedMemory> Data;
  size_t Size = 0;
};

// Reads the host's file; the stream is put back where it stood. Raises std::bad_alloc when it
// does not fit in memory.
THostFile ReadHostStream(const TPxpStreamCallbacks& Callbacks);

// Reads only the stretches of the host's file, into a block of the whole file's size whose
// other bytes are left as they were; Size is the file's. Stretches are cut to the file's end,
// and those past it dropped. No block when a stretch cannot be read whole.
THostFile ReadHostStretches(const TPxpStreamCallbacks& Callbacks, std::vector<TRawIdentity::TStretch>& Stretches);
