// Inserts one frame into an existing GIF by copying its blocks to a new image of the file
// and writing the new frame at the wanted place. The stream is only overwritten when the
// copy succeeded.
#include <new>

#include "codecs/common/empty_image.h"
#include "codecs/photo/gif/gif.h"
#include "codecs/photo/gif/gif_blocks.h"
#include "codecs/photo/gif/gif_file_copy.h"
#include "codecs/photo/gif/gif_frame_blocks.h"
#include "codecs/photo/gif/gif_frame_image.h"
#include "platform/core/exception.h"

namespace {

void Put(TMemoryStream& out, const std::vector<Byte>& bytes) {
  out.WriteBuffer(bytes.data(), Int64(bytes.size()));
}

// Builds the complete new file in out_ and touches the stream again only at the end. Run must set
// encode_ and frame_ before Walk, since WriteNewFrame uses both wherever the walk finds the place.
class TGifFrameInserter {
 public:
  TGifFrameInserter(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress) {}

  // Returns the number of frames in the new file, the inserted one included, or 0 when it stops
  // before the walk.
  Integer Run() {
    const Int64 start = stream_.Position();
    const std::vector<Byte> file = ReadRestOfStream(stream_);
    TPxMemStream source(file.data(), Int64(file.size()));
    TStreamReader in(source);
    TGifHeader header;
    if (!ReadGifHeader(in, header)) {
      // Data without a GIF header is not treated as an abort: the flag is lowered, the position
      // restored and 0 returned.
      if (progress_.Aborting) progress_.Aborting->store(false);
      stream_.Seek(start, soBeginning);
      return 0;
    }
    header.SetVersion89a();
    Put(out_, std::vector<Byte>(header.bytes.begin(), header.bytes.end()));
    if (header.HasGlobalTable()) {
      std::vector<Byte> table;
      in.Block(table, std::min<Int64>(Int64(header.GlobalTableEntries()) * 3, in.Remaining()));
      Put(out_, table);
    }
    encode_ = GifEncoderOf(params_);
    // Must precede the walk: building the frame may also switch on the transparency flag that its
    // graphic control carries.
    if (!encode_ || !BuildGifFrameImage(bitmap_, params_, TGifManyColors::KeepColors, frame_)) {
      progress_.Abort();
      return 0;
    }
    progress_.Report(30);
    if (progress_.Aborted()) return 0;

    const Integer frames = Walk(in, params_.fImageIndex);
    if (!progress_.Aborted()) {
      stream_.Seek(start, soBeginning);
      // Writing begins at the original position, so bytes before it stay. The size is then set to
      // drop old data left beyond a shorter result.
      if (SafeStreamWrite(stream_, progress_, out_.Memory(), out_.Size())) stream_.SetSize(start + out_.Size());
    }
    if (!progress_.Aborted()) progress_.Report(100);
    return frames;
  }

 private:
  // Here i counts the frames written so far. With two frames and target 1, the first image is
  // copied, the new frame follows and i becomes 2; the last image makes it 3. A target beyond the
  // frame count inserts nothing.
  Integer Walk(TStreamReader& in, Integer target) {
    Integer i = 0;
    while (!progress_.Aborted()) {
      const Byte block = ReadGifBlockByte(in);
      if (block == kGifExtension) {
        Byte label = 0;
        const bool has_label = in.U8(label);
        // Only target 0 can match here, as later places are filled right after the preceding
        // image. Writing before the extension is copied keeps it next to its own image.
        if (has_label && label == kGifGraphicControl && i == target) {
          WriteNewFrame();
          // Marks the insertion as done: i never goes below 0, so neither i nor i + 1 can equal -1
          // again.
          target = -1;
          ++i;
        }
        // An introducer that ends the stream is dropped: the trailer follows.
        if (has_label) {
          std::vector<Byte> copy{kGifExtension, label};
          CopyGifSubBlocks(in, copy);
          Put(out_, copy);
        }
      } else if (block == kGifImage) {
        // A first frame without a graphic control extension still takes the new frame in front.
        if (i == target) {
          WriteNewFrame();
          target = -1;
          ++i;
        }
        // A cut-off image aborts the walk, and Run then leaves the stream's contents as they were.
        if (!CopyImage(in)) {
          progress_.Abort();
          break;
        }
        // Handles each target from 1 up to the old frame count, so appending after the last image
        // happens here as well.
        if (i + 1 == target) {
          progress_.Report(70);
          if (progress_.Aborted()) break;
          WriteNewFrame();
          target = -1;
          i += 2;
        } else {
          ++i;
        }
      } else if (block == kGifTrailer) {
        // Only a file without images gets here with its target still open, and only for target 0.
        if (i == target) {
          WriteNewFrame();
          ++i;
        }
        Put(out_, {kGifTrailer});
        break;
      }
    }
    return i;
  }

  bool CopyImage(TStreamReader& in) {
    std::vector<Byte> copy;
    if (!CopyGifImage(in, copy)) return false;
    Put(out_, copy);
    return true;
  }

  void WriteNewFrame() {
    std::vector<Byte> head;
    AppendGifGraphicControl(head, frame_, params_);
    // The frame brings its own table, so its colours do not depend on the file's global one.
    AppendGifDescriptor(head, frame_, params_, true);
    Put(out_, head);
    encode_(out_, frame_.Height, frame_.Width, params_.fGIF_Interlaced, frame_.Indexes.data(), frame_.Bits);
  }

  TStream& stream_;
  TPxBitmap& bitmap_;
  TIOParamsVals& params_;
  TProgressRec& progress_;
  TMemoryStream out_;
  TGifFrameImage frame_;
  TGIFLZWCompFunc encode_ = nullptr;
};

}  // namespace

Integer InsertGifFrameStream(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                             TProgressRec& Progress) {
  if (Progress.Aborted() || RefuseEmptyImage(Bitmap, Progress, "GIF")) return 0;
  Progress.Report(0);
  // Exceptions become a failed Progress and a result of 0. InsertGifFrame opens its file outside
  // this block, so an exception from opening goes on to its caller.
  try {
    TGifFrameInserter inserter(Stream, Bitmap, IOParams, Progress);
    return inserter.Run();
  } catch (const Exception& e) {
    Progress.Fail(std::string("GIF: ") + e.what());
    return 0;
  } catch (const std::bad_alloc&) {
    Progress.Fail("GIF: out of memory");
    return 0;
  }
}

Integer InsertGifFrame(const std::string& FileName, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                       TProgressRec& Progress) {
  TPxWideFileStream file(FileName, fmOpenReadWrite);
  return InsertGifFrameStream(file, Bitmap, IOParams, Progress);
}
