/*
 * Locates the decoders' helper program on the first call and returns the same stored path on later
 * calls.
 */
#include "codecs/common/decoder_helper.h"

#include "platform/core/isolated_call.h"

#ifndef BW_DECODER_HELPER_BUILT
#error "the build names where it puts the decoders' helper program"
#endif

const std::string& DecoderHelper() {
  // The function's own address tells the lookup which module holds this code.
  static const std::string path = LocateIsolatedHelper(BW_DECODER_HELPER_NAME, reinterpret_cast<const void*>(&DecoderHelper),
                                                       BW_DECODER_HELPER_BUILT);
  return path;
}
