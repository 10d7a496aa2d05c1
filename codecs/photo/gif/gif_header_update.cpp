// The header rewrite that animations need: version 89a, a logical screen that holds every
// frame, and one loop-count block right after the global colour table (any other loop block
// in front of the first image goes).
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

// Copies the extensions in front of the first image, leaving out every loop block among
// them: other tools put theirs after a graphic control extension, and a file with two loop
// blocks plays by whichever one a viewer happens to read. The reader stops at the first block
// that is not a whole extension.
void CopyLeadingExtensions(TStreamReader& in, std::vector<Byte>& out) {
  for (;;) {
    const Int64 at = in.Position();
    Byte intro = 0, label = 0;
    if (!in.U8(intro) || intro != kGifExtension || !in.U8(label)) {
      in.Seek(at);
      return;
    }
    in.Seek(at);
    if (SkipLoopBlock(in)) continue;
    std::vector<Byte> extension{kGifExtension, label};
    in.Skip(2);
    if (CopyGifSubBlocks(in, extension) != TGifSubBlocks::Complete) {
      in.Seek(at);
      return;
    }
    out.insert(out.end(), extension.begin(), extension.end());
  }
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
  out.insert(out.end(), {kGifExtension, kGifApplication, 11});
  out.insert(out.end(), kLoopApplication, kLoopApplication + 11);
  out.insert(out.end(), {3, 1});
  AppendWordLE(out, LoopCount);
  out.push_back(0);
  CopyLeadingExtensions(in, out);
  const Int64 rest = in.Position();
  out.insert(out.end(), file.begin() + rest, file.end());
  ReplaceGifFile(FileName, out);
}
