// A save thread: takes the batch's files one at a time from its shared queue and saves each
// with its own image, I/O object and image processor: load upright, resize, the one-shot
// effects, the rotation, the watermarks, the colour adjustments, the new EXIF thumbnail,
// and the writing, beside the output and renamed over it once complete.
#pragma once

#include <functional>
#include <memory>

#include "batch/savebatch.h"
#include "imageio/io/image_io.h"
#include "platform/core/thread.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"

class TSaveThread : public TThread {
 public:
  using TReport = std::function<void()>;
  // FilePart runs on the main thread after each fifth of a file (five for a file that loads,
  // one for a file that does not). The thread's end reaches the caller through OnTerminate,
  // which runs whatever happened to the files. The caller starts the thread.
  TSaveThread(std::shared_ptr<TSaveBatch> Batch, TReport FilePart);
  ~TSaveThread() override;

 protected:
  void Execute() override;

 private:
  void SaveJob(const TSaveJob& Job);
  void LoadUpright(const std::string& FileName);
  TIOJPEGScale ReducedJpegScale(const std::string& FileName);
  void ResizeImage();
  void ApplyAutoEffects();
  void Rotate();
  void DrawWatermarks();
  void ApplyAdjustments();
  void WriteOutput(const TSaveJob& Job);
  void FinishFilePart();

  std::shared_ptr<TSaveBatch> batch_;
  TReport file_part_;
  TPxBitmap Image;
  std::unique_ptr<TPxImageIO> IO;
  TPxImageProc Proc;
};
