/*
 * Has a child process identify the data from the current position to the end, and turns its
 * verdict or a failure into yes or no.
 */
#include "codecs/more/raw/raw_detect.h"

#include <new>

#include "codecs/common/isolated_source.h"
#include "codecs/common/signature_probe.h"
#include "codecs/more/raw/raw_isolated.h"
#include "platform/core/exception.h"

Boolean IsCameraRawStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  try {
    const Int64 start = Stream.Position();
    const Int64 bytes = Stream.Size() - start;
    // Nothing to identify: no child for it.
    if (bytes <= 0) return false;
    TIsolatedSource source(Stream, start, bytes);
    TRawIdentity identity;
    // The identity is dropped: only whether identification succeeded counts.
    return IdentifyRawIsolated(source, {}, identity).Ok;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
