/*
 * Gives codecs a checked stream write and shared wording for failures, which travel through the
 * progress record instead of an exception.
 */
#include "imagebase/params/progress.h"

#include "platform/core/stream.h"
#include "platform/core/text.h"

bool SafeStreamWrite(TStream& stream, TProgressRec& progress, const void* buffer, Int64 count) {
  // Nothing to write counts as success, and the stream is not touched.
  if (count <= 0) return true;
  if (stream.Write(buffer, count) == count) return true;
  progress.Fail(kShortWriteReason);
  return false;
}

std::string ExceedsFileReason(std::string_view Reader, Int64 Width, Int64 Height) {
  // The casts make the arguments match %lld whatever type Int64 is.
  return std::string(Reader) + Format(": the dimensions (%lld x %lld) exceed what the file holds", (long long)Width,
                                      (long long)Height);
}

std::string NoMemoryReason(std::string_view Reader, Int64 Width, Int64 Height) {
  return std::string(Reader) + Format(": no memory for an image of %lld x %lld", (long long)Width, (long long)Height);
}
