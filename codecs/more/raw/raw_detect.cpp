#include "codecs/more/raw/raw_detect.h"

#include <libraw/libraw.h>

#include <memory>
#include <new>

#include "codecs/more/raw/raw_stream_source.h"
#include "codecs/common/signature_probe.h"
#include "platform/core/exception.h"

Boolean IsCameraRawStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  try {
    TRawStreamSource source(Stream);
    // The decoder state is large; it lives on the heap for the one call.
    auto decoders = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    return decoders->open_datastream(&source) == LIBRAW_SUCCESS;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
