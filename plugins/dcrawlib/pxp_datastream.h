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

// A block of the host's file's size, for stretches of it, with no bytes of it yet; Size is the
// file's (0 and no block for an empty file).
THostFile HostFileBlock(const TPxpStreamCallbacks& Callbacks);

// Reads a stretch of the host's file into its place in File, widened to whole pages and cut to
// the file's end, and answers the stretch as read; none (0 bytes) when it lies past the end or
// cannot be read whole. The stream is put back where it stood.
TRawIdentity::TStretch ReadHostStretch(const TPxpStreamCallbacks& Callbacks, THostFile& File,
                                       TRawIdentity::TStretch Stretch);
