/*
 * Turns a deferred operation into a thread that calls the same member function again. The Create
 * functions differ only in the call shape they pack into a closure; Launch then registers the
 * worker with its owner and starts it. Execute waits for the worker's turn, runs the closure,
 * passes the turn on and reports the end. A thread-local pointer marks the thread meanwhile, which
 * is how the repeated call knows that it must run instead of deferring again.
 */
#include "imageio/io/async_thread.h"

#include <memory>

#include "imageio/io/image_io.h"

namespace {
// One pointer per thread, so reading it needs no lock; it is null on threads that are not running
// a worker.
thread_local TPxIOThread* tCurrentWorker = nullptr;
}

TPxIOThread* TPxIOThread::Current() { return tCurrentWorker; }

TPxIOThread::TPxIOThread(TPxImageIO& Owner, TPxIOMethodTypes MethodType, std::function<void()> Call)
    : TThread(true), fOwner(Owner), fMethodType(MethodType), fCall(std::move(Call)) {}

// Joins here, while fCall and the other members that Execute uses still exist. A worker must
// therefore not be destroyed on its own thread.
TPxIOThread::~TPxIOThread() { WaitFor(); }

void TPxIOThread::Launch(TPxImageIO& Owner, TPxIOMethodTypes MethodType, std::function<void()> Call) {
  std::unique_ptr<TPxIOThread> worker(new TPxIOThread(Owner, MethodType, std::move(Call)));
  TPxIOThread* started = worker.get();
  // Registration comes before the start because it assigns the turn that Execute waits for and the
  // list entry that WorkerEnded removes. Ownership moves to the owner here, hence the raw pointer
  // kept for Start.
  Owner.AddWorker(std::move(worker));
  started->Start();
}

void TPxIOThread::Execute() {
  tCurrentWorker = this;
  fOwner.WaitTurn(*this);
  try {
    fCall();
  } catch (...) {
    // Not passed on: the caller learns of it through the abort flag and the reason.
    fOwner.MarkFailedByCurrentException();
  }
  // Reached after an exception as well; without it every later worker would wait forever for its
  // turn.
  fOwner.EndTurn();
  tCurrentWorker = nullptr;
  // The last use of the owner: once the worker is off the running list, another thread may join
  // and free it.
  fOwner.WorkerEnded(this);
}

void TPxIOThread::CreateLoadSaveFile1(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFile1 InMethod,
                                      const std::string& in_nf) {
  // The name is copied into the closure because the caller's string may be gone when the turn
  // comes.
  Launch(Owner, pxLoadSaveFile1, [&Owner, InMethod, p_nf = in_nf] { (Owner.*InMethod)(p_nf); });
}

void TPxIOThread::CreateLoadSaveFile2(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFile2 InMethod,
                                      const std::string& in_nf, Integer ImageFormat) {
  Launch(Owner, pxLoadSaveFile2,
         [&Owner, InMethod, p_nf = in_nf, ImageFormat] { (Owner.*InMethod)(p_nf, ImageFormat); });
}

void TPxIOThread::CreateLoadSaveStream(TPxImageIO& Owner, TPxIOMethodType_LoadSaveStream InMethod,
                                       TStream& in_Stream) {
  Launch(Owner, pxLoadSaveStream, [&Owner, InMethod, p_stream = &in_Stream] { (Owner.*InMethod)(*p_stream); });
}

void TPxIOThread::CreateLoadSaveFileRetInt(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFileRetInt InMethod,
                                           const std::string& in_nf) {
  // The operation's integer result is dropped, as its caller has already returned.
  Launch(Owner, pxLoadSaveFileRetInt, [&Owner, InMethod, p_nf = in_nf] { (Owner.*InMethod)(p_nf); });
}

void TPxIOThread::CreateRetBool(TPxImageIO& Owner, TPxIOMethodType_RetBool InMethod) {
  Launch(Owner, pxRetBool, [&Owner, InMethod] { (Owner.*InMethod)(); });
}

void TPxIOThread::CreateLoadSaveStreamRetInt(TPxImageIO& Owner, TPxIOMethodType_LoadSaveStreamRetInt InMethod,
                                             TStream& in_Stream) {
  Launch(Owner, pxLoadSaveStreamRetInt,
         [&Owner, InMethod, p_stream = &in_Stream] { (Owner.*InMethod)(*p_stream); });
}

void TPxIOThread::CreateLoadSaveFileFormat(TPxImageIO& Owner, TPxIOMethodType_LoadSaveFileFormat InMethod,
                                           const std::string& in_nf, Integer in_fileformat) {
  Launch(Owner, pxLoadSaveFileFormat,
         [&Owner, InMethod, p_nf = in_nf, in_fileformat] { (Owner.*InMethod)(p_nf, in_fileformat); });
}

void TPxIOThread::CreateLoadSaveStreamFormat(TPxImageIO& Owner, TPxIOMethodType_LoadSaveStreamFormat InMethod,
                                             TStream& in_Stream, Integer in_fileformat) {
  Launch(Owner, pxLoadSaveStreamFormat, [&Owner, InMethod, p_stream = &in_Stream, in_fileformat] {
    (Owner.*InMethod)(*p_stream, in_fileformat);
  });
}

void TPxIOThread::CreateImportMetaFile(TPxImageIO& Owner, TPxIOMethodType_ImportMetaFile InMethod,
                                       const std::string& in_nf, Integer in_width, Integer in_height,
                                       bool in_withalpha) {
  Launch(Owner, pxImportMetaFile, [&Owner, InMethod, p_nf = in_nf, in_width, in_height, in_withalpha] {
    (Owner.*InMethod)(p_nf, in_width, in_height, in_withalpha);
  });
}
