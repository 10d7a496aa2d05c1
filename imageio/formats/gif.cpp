// GIF files and streams. A load composes the frames of an animation up to the one asked
// for, the way a viewer shows them, unless GIF_RAWLoad asks for the frame as stored.
#include <algorithm>

#include "codecs/photo/gif/gif.h"
#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/render.h"

namespace {

TColor AsColor(TRGB c) { return RGBToColor(c.r, c.g, c.b); }

TPxSaveStep GifSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftGIF;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodeGif(S, B, params, R); };
  return step;
}

// One frame of an animation drawn over what the earlier frames left, as their disposal
// methods say.
class TGifComposer {
 public:
  TGifComposer(TIOParamsVals& params) : params_(params) {}

  void Add(TPxBitmap& frame) {
    const Integer width = std::max(params_.GIF_WinWidth(), Integer(frame.Width()));
    const Integer height = std::max(params_.GIF_WinHeight(), Integer(frame.Height()));
    const TColor background = AsColor(params_.GIF_Background());
    if (previous_action_ == ioGIF_RestorePrev && saved_) composite_.Assign(*saved_);
    if (previous_action_ == ioGIF_DrawBackground && !composite_.IsEmpty()) {
      const int x2 = previous_.x + previous_.w - 1, y2 = previous_.y + previous_.h - 1;
      composite_.FillRect(previous_.x, previous_.y, x2, y2, background);
      composite_.AlphaChannel().FillRect(previous_.x, previous_.y, x2, y2, 0);
    }
    if (composite_.IsEmpty() && composite_.Allocate(width, height, px24RGB)) {
      composite_.Fill(background);
      composite_.AlphaChannel().Fill(0);
    }
    if (composite_.PixelFormat() != px24RGB) composite_.SetPixelFormat(px24RGB);
    // Frames that reach past the logical screen grow the picture; what was drawn stays.
    if (composite_.Width() < width || composite_.Height() < height)
      composite_.Resize(std::max(composite_.Width(), width), std::max(composite_.Height(), height), background, 255);
    // A frame to be undone afterwards keeps the picture as it stands once the frame before
    // was disposed of: restoring it must not bring that frame back.
    if (params_.GIF_Action() == ioGIF_RestorePrev) {
      if (!saved_) saved_ = std::make_unique<TPxBitmap>();
      saved_->Assign(composite_);
    }
    const int x = params_.GIF_XPos(), y = params_.GIF_YPos();
    RenderToTPxBitmapEx(frame, composite_, x, y, frame.Width(), frame.Height(), 0, 0, frame.Width(), frame.Height(),
                        255, rfNone, roNormal, 1.0);
    composite_.AlphaChannel().SetFull(false);
    previous_ = {x, y, frame.Width(), frame.Height()};
    previous_action_ = params_.GIF_Action();
    // What the picture shows is no longer one frame at its own place.
    params_.SetGIF_Action(ioGIF_DrawBackground);
    params_.SetGIF_XPos(0);
    params_.SetGIF_YPos(0);
  }

  const TPxBitmap& Picture() const { return composite_; }

 private:
  struct TRect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  TIOParamsVals& params_;
  TPxBitmap composite_;
  std::unique_ptr<TPxBitmap> saved_;
  TPxGIFAction previous_action_ = ioGIF_None;
  TRect previous_;
};

}  // namespace

void TPxImageIO::ComposeGifFrames(TStream& Stream, TPxBitmap& Bitmap, TProgressRec& Progress, Integer& FrameCount) {
  TIOParamsVals& params = Params();
  std::unique_ptr<TPxMask> mask;
  FrameCount = 0;
  if (params.GIF_RAWLoad()) {
    DecodeGif(Stream, Bitmap, FrameCount, params, Progress, false, mask, false);
    ApplyDefaultDpi();
    if (mask) Bitmap.CopyFromTPxMask(*mask);
    return;
  }
  const Int64 start = Stream.Position();
  const Integer target = params.GIF_ImageIndex();
  // Frames decoded only to be drawn under the target report no progress of their own.
  TProgressRec frame_progress = Progress;
  if (target > 0) frame_progress.fOnProgress = nullptr;
  TGifComposer composer(params);
  for (Integer i = 0;; ++i) {
    TPxBitmap frame;
    Stream.SetPosition(start);
    params.SetImageIndex(i);
    DecodeGif(Stream, frame, FrameCount, params, frame_progress, false, mask, false);
    const TPxPixelFormat frame_format = frame.PixelFormat();
    ApplyDefaultDpi();
    if (mask) {
      frame.CopyFromTPxMask(*mask);
      mask.reset();
    }
    const bool composed = FrameCount > 1;
    if (composed) composer.Add(frame);
    if (Aborting()) break;
    if (FrameCount > 0) {
      Bitmap.Assign(composed ? composer.Picture() : frame);
      if (Bitmap.PixelFormat() != frame_format && frame_format != pxnull) Bitmap.SetPixelFormat(frame_format);
    }
    if (Progress.fOnProgress && FrameCount > 0) Progress.Report(Integer(Round(i * 100.0 / FrameCount)));
    if (i + 1 >= FrameCount || i >= target) break;
  }
  params.SetImageIndex(target);
}

TPxImageIO::TLoadStep TPxImageIO::GifLoadStep(Integer& FrameCount) {
  TLoadStep step;
  step.FileType = ftGIF;
  // Each frame takes the default resolution as it is decoded; the view keeps its own.
  step.DefaultDpi = false;
  step.ViewDpi = false;
  step.Read = [this, &FrameCount](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    ComposeGifFrames(S, B, R, FrameCount);
  };
  step.AfterRead = [this] {
    const TIOParamsVals& p = Params();
    SetBackground(AsColor(p.GIF_FlagTranspColor() ? p.GIF_TranspColor() : p.GIF_Background()));
  };
  return step;
}

Integer TPxImageIO::LoadFromFileGIF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileGIF, FileName)) return -1;
  Integer frames = 0;
  LoadFileProtocol(FileName, GifLoadStep(frames));
  return frames;
}

Integer TPxImageIO::LoadFromStreamGIF(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamGIF, Stream)) return -1;
  Integer frames = 0;
  LoadStreamProtocol(Stream, GifLoadStep(frames));
  return frames;
}

void TPxImageIO::SaveToFileGIF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileGIF, FileName)) return;
  SaveFileProtocol(FileName, GifSave(Params()));
}

void TPxImageIO::SaveToStreamGIF(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamGIF, Stream)) return;
  SaveStreamProtocol(Stream, GifSave(Params()));
}

// The frame goes in at GIF_ImageIndex; the logical screen grows to hold it, and the file
// becomes an endlessly looping animation.
Integer TPxImageIO::InsertGifFrameInFile(const std::string& FileName, bool Replace) {
  BeginOperation(false);
  Integer frames = 0;
  if (const char* why = SaveRefusal()) {
    FailWork(why, FileName);
    return 0;
  }
  SignalingWork([&] {
    if (Aborting()) return;
    TIOParamsVals& p = Params();
    const Integer index = p.GIF_ImageIndex();
    p.SetGIF_WinWidth(std::max(p.GIF_WinWidth(), fPxBitmap->Width() + p.GIF_XPos()));
    p.SetGIF_WinHeight(std::max(p.GIF_WinHeight(), fPxBitmap->Height() + p.GIF_YPos()));
    TProgressRec progress = MakeProgressRec();
    frames = InsertGifFrame(FileName, *fPxBitmap, p, progress);
    if (Aborting()) return;
    UpdateGifFileHeader(FileName, 0, p.GIF_WinWidth(), p.GIF_WinHeight());
    // The frame replaced follows the new one; it goes only once the new one is in.
    if (Replace && frames > 0) frames = DeleteGifFileFrame(FileName, index + 1);
  });
  return frames;
}

Integer TPxImageIO::InsertToFileGIF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::InsertToFileGIF, FileName)) return -1;
  return InsertGifFrameInFile(FileName, false);
}

Integer TPxImageIO::ReplaceFileGIF(const std::string& FileName) {
  if (Deferred(&TPxImageIO::ReplaceFileGIF, FileName)) return -1;
  return InsertGifFrameInFile(FileName, true);
}
