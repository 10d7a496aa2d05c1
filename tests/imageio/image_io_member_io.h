// An I/O object with load and save operations for the test format written the way each
// format's operations are: the deferral test, then the shared protocol with the codec call.
#pragma once

#include <string>

#include "imageio/io/async_thread.h"
#include "imageio/io/image_io.h"
#include "tests/imageio/image_io_fake_codec.h"

class TMemberIO : public TPxImageIO {
 public:
  void LoadFromFileFake(const std::string& FileName) {
    if (ShouldDefer()) {
      TPxIOThread::CreateLoadSaveFile1(*this, static_cast<TPxIOMethodType_LoadSaveFile1>(&TMemberIO::LoadFromFileFake),
                                       FileName);
      return;
    }
    LoadFileProtocol(FileName, Step());
  }
  // A load with a result, as those of the multi-page formats: the height read, -1 when deferred.
  Integer LoadFromFileFakeRows(const std::string& FileName) {
    if (ShouldDefer()) {
      TPxIOThread::CreateLoadSaveFileRetInt(
          *this, static_cast<TPxIOMethodType_LoadSaveFileRetInt>(&TMemberIO::LoadFromFileFakeRows), FileName);
      return -1;
    }
    LoadFileProtocol(FileName, Step());
    return Params().Height();
  }
  void LoadFromStreamFake(TStream& Stream) {
    if (ShouldDefer()) {
      TPxIOThread::CreateLoadSaveStream(*this, static_cast<TPxIOMethodType_LoadSaveStream>(&TMemberIO::LoadFromStreamFake),
                                        Stream);
      return;
    }
    LoadStreamProtocol(Stream, Step());
  }
  void SaveToFileFake(const std::string& FileName) {
    if (ShouldDefer()) {
      TPxIOThread::CreateLoadSaveFile1(*this, static_cast<TPxIOMethodType_LoadSaveFile1>(&TMemberIO::SaveToFileFake),
                                       FileName);
      return;
    }
    SaveFileProtocol(FileName, SaveStep());
  }
  void SaveToStreamFake(TStream& Stream) { SaveStreamProtocol(Stream, SaveStep()); }

  using TPxImageIO::ApplyAutoAdjustDpi;

 private:
  TLoadStep Step() {
    TLoadStep step;
    step.FileType = fakecodec::FileType();
    step.Read = [this](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
      fakecodec::Decode(S, B, Params(), R, false, Mask);
    };
    return step;
  }
  TSaveStep SaveStep() {
    TSaveStep step;
    step.FileType = fakecodec::FileType();
    step.KeepFormats = kRgbOrBilevel;
    step.Write = [this](TStream& S, TPxBitmap& B, TProgressRec& R) { fakecodec::Write(S, B, Params(), R); };
    return step;
  }
};
