/*
 * Writes to a stream under a progress record; an empty request counts as success.
 */
#include "imageio/params/progress.h"

#include "platform/core/stream.h"

bool SafeStreamWrite(TStream& stream, TProgressRec& progress, const void* buffer, Int64 count) {
  if (count <= 0) return true;
  if (stream.Write(buffer, count) == count) return true;
  progress.Abort();
  return false;
}
