// The worker of the I/O object's asynchronous mode: one per deferred operation. It calls the
// operation again on its own thread, where the operation finds itself on a worker and runs
// normally. Workers of one object run one after another, in the order they were deferred.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/thread.h"
#include "platform/core/types.h"

class TPxImageIO;
class TStream;

// The call shapes that can be deferred; the last four serve platform features this system
// does not have and stay for the order of the values.
enum TPxIOMethodTypes : uint8_t {
  pxLoadSaveFile1,
  pxLoadSaveFile2,
  pxLoadSaveStream,
  pxLoadSaveFileRetInt,
  pxRetBool,
  pxLoadSaveStreamRetInt,
  pxLoadSaveFileFormat,
  pxLoadSaveStreamFormat,
  pxCaptureFromScreen,
  pxLoadSaveIndex,
  pxImportMetaFile,
  pxLoadFromURL,
  pxAcquire,
};

// Member functions are called through these pointers, so an overriding operation of a
// derived class is the one that runs.
using TPxIOMethodType_LoadSaveFile1 = void (TPxImageIO::*)(const std::string& FileName);
using TPxIOMethodType_LoadSaveFile2 = void (TPxImageIO::*)(const std::string& FileName, Integer FileType);
using TPxIOMethodType_LoadSaveStream = void (TPxImageIO::*)(TStream& Stream);
using TPxIOMethodType_LoadSaveFileRetInt = Integer (TPxImageIO::*)(const std::string& FileName);
using TPxIOMethodType_RetBool = bool (TPxImageIO::*)();
using TPxIOMethodType_LoadSaveStreamRetInt = Integer (TPxImageIO::*)(TStream& Stream);
using TPxIOMethodType_LoadSaveFileFormat = void (TPxImageIO::*)(const std::string& FileName, Integer FileFormat);
using TPxIOMethodType_LoadSaveStreamFormat = void (TPxImageIO::*)(TStream& Stream, Integer FileFormat);
using TPxIOMethodType_ImportMetaFile = void (TPxImageIO::*)(const std::string& FileName, Integer Width,
                                                             Integer Height, bool WithAlpha);

class TPxIOThread final : public TThread {
 public:
  // Each creates a worker that the owner keeps and that starts at once. The file name is
  // copied; a stream is only referenced and must stay untouched until the work has ended.
  static void CreateLoadSaveFile1(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFile1 InMethod,
                                  const std::string& in_nf);
  static void CreateLoadSaveFile2(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFile2 InMethod,
                                  const std::string& in_nf, Integer ImageFormat);
  static void CreateLoadSaveStream(TPxImageIO& Owner, TPxIOMethodType_LoadSaveStream InMethod,
                                   TStream& in_Stream);
  static void CreateLoadSaveFileRetInt(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFileRetInt InMethod,
                                       const std::string& in_nf);
  static void CreateRetBool(TPxImageIO& Owner, TPxIOMethodType_RetBool InMethod);
  static void CreateLoadSaveStreamRetInt(TPxImageIO& Owner, TPxIOMethodType_LoadSaveStreamRetInt InMethod,
                                         TStream& in_Stream);
  static void CreateLoadSaveFileFormat(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFileFormat InMethod,
                                       const std::string& in_nf, Integer in_fileformat);
  static void CreateLoadSaveStreamFormat(TPxImageIO& Owner, TPxIOMethodType_LoadSaveStreamFormat InMethod,
                                         TStream& in_Stream, Integer in_fileformat);
  static void CreateImportMetaFile(TPxImageIO& Owner, TPxIOMethodType_ImportMetaFile InMethod,
                                   const std::string& in_nf, Integer in_width, Integer in_height,
                                   bool in_withalpha);

  ~TPxIOThread() override;

  TPxImageIO& Owner() const { return fOwner; }
  TPxIOMethodTypes MethodType() const { return fMethodType; }
  // The number of cancel requests the owner had seen when this work was deferred.
  uint32_t CancelCountAtDeferral() const { return fCancelCountAtDeferral; }

  // The worker running on the calling thread, or nullptr.
  static TPxIOThread* Current();

 protected:
  void Execute() override;

 private:
  friend class TPxImageIO;
  TPxIOThread(TPxImageIO& Owner, TPxIOMethodTypes MethodType, std::function<void()> Call);
  static void Launch(TPxImageIO& Owner, TPxIOMethodTypes MethodType, std::function<void()> Call);

  TPxImageIO& fOwner;
  TPxIOMethodTypes fMethodType;
  std::function<void()> fCall;
  uint32_t fCancelCountAtDeferral = 0;
  uint64_t fTurn = 0;
  // True while the worker waits for its turn or is paused by SuspendThreads.
  std::atomic<bool> fIdle{true};
};
