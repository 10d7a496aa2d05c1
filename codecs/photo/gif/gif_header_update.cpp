// The header rewrite that animations need: version 89a, a logical screen that holds every
// frame, and one loop-count block right after the global colour table.
#include <algorithm>
#include <cstring>

#include "codecs/photo/gif/gif.h"
#include "codecs/photo/gif/gif_blocks.h"
#include "codecs/photo/gif/gif_file_copy.h"

namespace {

constexpr char kLoopApplication[] = "NETSCAPE2.0";

// True when the reader stands at a loop-count application extension; the reader is then
// moved past all of its sub-blocks, whatever their lengths.
bool SkipLoopBlock(TStreamReader& in) {
  const Int64 start = in.Position();
  Byte intro[3] = {};
  char id[11] = {};
  if (in.Bytes(intro, 3) && intro[0] == kGifExtension && intro[1] == kGifApplication && intro[2] == 11 &&
      in.Bytes(id, 11) && std::memcmp(id, kLoopApplication, 11) == 0) {
    SkipGifSubBlocks(in);
    return true;
  }
  in.Seek(start);
  return false;
}

Word AtLeast(Word present, Integer wanted) {
  return Word(std::clamp<Integer>(std::max<Integer>(present, wanted), 0, kGifMaxSide));
}

}  // namespace

void UpdateGifFileHeader(const std::string& FileName, Word LoopCount, Integer MinWidth,
                         Integer MinHeight) {
  const std::vector<Byte> file = ReadGifFile(FileName);
  TPxMemStream source(file.data(), Int64(file.size()));
  TStreamReader in(source);
  TGifHeader header;
  if (!ReadGifHeader(in, header)) return;
  header.SetVersion89a();
  header.SetScreenSize(AtLeast(header.ScreenWidth(), MinWidth), AtLeast(header.ScreenHeight(), MinHeight));
  std::vector<Byte> out(header.bytes.begin(), header.bytes.end());
  out.reserve(file.size() + 19);
  if (header.HasGlobalTable()) {
    std::vector<Byte> table;
    in.Block(table, std::min<Int64>(Int64(header.GlobalTableEntries()) * 3, in.Remaining()));
    out.insert(out.end(), table.begin(), table.end());
  }
  SkipLoopBlock(in);
  out.insert(out.end(), {kGifExtension, kGifApplication, 11});
  out.insert(out.end(), kLoopApplication, kLoopApplication + 11);
  out.insert(out.end(), {3, 1});
  AppendWordLE(out, LoopCount);
  out.push_back(0);
  const Int64 rest = in.Position();
  out.insert(out.end(), file.begin() + rest, file.end());
  ReplaceGifFile(FileName, out);
}
