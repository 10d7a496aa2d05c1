// Counts the frames of a GIF file, or removes one frame with its graphic control extension.
#include "codecs/photo/gif/gif.h"
#include "codecs/photo/gif/gif_blocks.h"
#include "codecs/photo/gif/gif_file_copy.h"

namespace {

struct TWalkResult {
  Integer kept = 0;
  bool damaged = false;  // a frame's data ran past the end of the file
};

// Copies blocks to out, leaving out frame index. Here i counts the images met and kept those
// copied: three frames with index 1 give kept = 2. An index of -1 matches none, so kept is the
// full count.
TWalkResult WalkBlocks(TStreamReader& in, std::vector<Byte>& out, Integer index) {
  TWalkResult result;
  Integer i = 0;
  for (;;) {
    const Byte block = ReadGifBlockByte(in);
    if (block == kGifExtension) {
      Byte label = 0;
      if (!in.U8(label)) continue;  // the file ends: the trailer is written next
      // While i equals index, a graphic control belongs to the frame about to be dropped and goes
      // with it; other extensions stay.
      if (label == kGifGraphicControl && i == index) {
        SkipGifSubBlocks(in);
      } else {
        out.push_back(kGifExtension);
        out.push_back(label);
        CopyGifSubBlocks(in, out);
      }
    } else if (block == kGifImage) {
      const bool keep = i != index;
      // A dropped image is still parsed, into a buffer of its own, to find where it ends.
      std::vector<Byte> dropped;
      if (!CopyGifImage(in, keep ? out : dropped)) {
        result.damaged = true;
        break;
      }
      if (keep) ++result.kept;
      ++i;
    } else if (block == kGifTrailer) {
      out.push_back(kGifTrailer);
      break;
    }
  }
  return result;
}

}  // namespace

Integer WalkGifFrames(const std::string& FileName, Integer Index, Boolean Delete) {
  const std::vector<Byte> file = ReadGifFile(FileName);
  TPxMemStream source(file.data(), Int64(file.size()));
  TStreamReader in(source);
  TGifHeader header;
  if (!ReadGifHeader(in, header)) return 0;
  header.SetVersion89a();
  std::vector<Byte> out(header.bytes.begin(), header.bytes.end());
  // The extra byte is for the trailer added when the file has none.
  out.reserve(file.size() + 1);
  if (header.HasGlobalTable()) {
    std::vector<Byte> table;
    in.Block(table, std::min<Int64>(Int64(header.GlobalTableEntries()) * 3, in.Remaining()));
    out.insert(out.end(), table.begin(), table.end());
  }
  const TWalkResult result = WalkBlocks(in, out, Index);
  // A damaged file is not rewritten; the result then counts the frames kept before the damage.
  if (Delete && !result.damaged) ReplaceGifFile(FileName, out);
  return result.kept;
}
