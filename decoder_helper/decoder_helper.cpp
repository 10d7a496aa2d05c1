// The decoders' helper program. The foreign decoder libraries (camera RAW, HD Photo) read a
// file's bytes only in its children, so that a fault of theirs on a damaged file ends no more
// than that child. The program and the RAW plug-in start it as a clean process and keep it
// for their calls (platform/core/isolated_call.h).
#include <vector>

#include "codecs/more/hdphoto/hdphoto_isolated_calls.h"
#include "codecs/more/raw/raw_isolated_calls.h"
#include "platform/core/isolated_serve.h"

int main() {
  std::vector<TIsolatedOperation> operations;
  for (const auto& known : {RawIsolatedOperations(), HdPhotoIsolatedOperations()})
    operations.insert(operations.end(), known.begin(), known.end());
  return ServeIsolatedCalls(operations);
}
