// Walks any byte sequence as a chain of length-prefixed blocks and offsets, the way codecs
// walk chunks and directories, through the buffered reader and the bounds-checked reader.
// Every length comes from the input; none may allocate beyond what the input holds, and
// every position must stay inside it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the buffer size and whether positions are relative to byte 1.
  TPxMemStream source(data, Int64(size));
  source.SetPosition(1);
  const int buffer_size = 16 << (data[0] & 7);
  TPxBufferedReadStream buffered(source, buffer_size, (data[0] & 8) != 0);
  TStreamReader reader(buffered);
  const Int64 total = reader.Size();
  Require(total >= 0 && total <= Int64(size));

  std::vector<uint8_t> block;
  for (int step = 0; step < 10000 && reader.Ok(); ++step) {
    uint8_t op;
    if (!reader.U8(op)) break;
    switch (op & 3) {
      case 0: {
        uint32_t length;
        if (reader.U32BE(length) && reader.Block(block, length)) Require(Int64(block.size()) == Int64(length));
        Require(Int64(block.capacity()) <= total);
        break;
      }
      case 1: {
        uint32_t offset;
        if (reader.U32LE(offset)) reader.Seek(offset);
        break;
      }
      case 2: {
        uint16_t skip;
        if (reader.U16BE(skip)) reader.Skip(skip);
        break;
      }
      default: {
        int64_t v;
        reader.LE(v);
        break;
      }
    }
    const Int64 pos = reader.Position();
    Require(pos >= 0 && pos <= total);
  }
  return 0;
}
