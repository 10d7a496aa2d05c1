// Writes a one-frame GIF. No loop block is written here: the callers that build animations
// add it with UpdateGifFileHeader.
#include <string>
#include <new>

#include "codecs/common/empty_image.h"
#include "codecs/photo/gif/gif.h"
#include "codecs/photo/gif/gif_blocks.h"
#include "codecs/photo/gif/gif_frame_blocks.h"
#include "codecs/photo/gif/gif_frame_image.h"
#include "platform/core/text.h"
#include "platform/core/exception.h"

namespace {

// The signature and version the parameters name, when they name a GIF at all.
std::string SignatureOf(const std::string& version) {
  if (version.size() >= 6 && version.compare(0, 4, "GIF8") == 0) return version.substr(0, 6);
  return "GIF89a";
}

void WriteGif(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
  TGifFrameImage frame;
  if (!BuildGifFrameImage(bitmap, params, TGifManyColors::ToBlackWhite, frame)) {
    progress.Abort();
    return;
  }
  progress.Report(30);
  if (progress.Aborted()) return;

  std::vector<Byte> head;
  const std::string signature = SignatureOf(params.fGIF_Version);
  head.assign(signature.begin(), signature.end());
  AppendWordLE(head, Word(frame.Width));
  AppendWordLE(head, Word(frame.Height));
  const Byte n = Byte(frame.Bits - 1);
  head.push_back(Byte(0x80 | n << 4 | n));
  head.push_back(frame.IndexOf(params.fGIF_Background));
  head.push_back(0);
  AppendGifColorTable(head, frame.Table);
  AppendGifGraphicControl(head, frame, params);
  AppendGifDescriptor(head, frame, params, false);
  if (!SafeStreamWrite(stream, progress, head.data(), Int64(head.size()))) return;
  progress.Report(70);
  if (progress.Aborted()) return;

  TGIFLZWCompFunc encode = GifEncoderOf(params);
  if (!encode) {
    progress.Abort();
    return;
  }
  encode(stream, frame.Height, frame.Width, params.fGIF_Interlaced, frame.Indexes.data(), frame.Bits);

  // A comment extension without any sub-block makes giflib lose its way (it takes the
  // trailer for a sub-block length), so the extension is written only when there is text.
  std::vector<Byte> comment;
  const TStringList& comments = params.fGIF_Comments;
  for (Integer i = 0; i < comments.Count(); ++i) AppendGifSubBlocks(comment, Utf8ToLatin1(comments[i]));
  std::vector<Byte> tail;
  if (!comment.empty()) {
    tail = {kGifExtension, kGifComment};
    tail.insert(tail.end(), comment.begin(), comment.end());
    tail.push_back(0);
  }
  tail.push_back(kGifTrailer);
  if (SafeStreamWrite(stream, progress, tail.data(), Int64(tail.size()))) progress.Report(100);
}

}  // namespace

void EncodeGif(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  if (Progress.Aborted() || RefuseEmptyImage(Bitmap, Progress, "GIF")) return;
  Progress.Report(0);
  try {
    WriteGif(Stream, Bitmap, IOParams, Progress);
  } catch (const Exception& e) {
    // Failures of the stream or of memory are reported through the abort flag, not raised.
    Progress.Fail(std::string("GIF: ") + e.what());
  } catch (const std::bad_alloc&) {
    Progress.Fail("GIF: out of memory");
  }
}
