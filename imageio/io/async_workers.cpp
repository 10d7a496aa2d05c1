// The worker list of the asynchronous mode: deferral, waiting, suspension, and the turns
// that keep two workers of one object from writing its container at the same time.
#include <algorithm>
#include <thread>

#include "imageio/io/image_io.h"
#include "imageio/io/async_thread.h"

// A worker that belongs to another I/O object counts as an outside thread here.
bool TPxImageIO::InWorkerThread() const {
  const TPxIOThread* worker = TPxIOThread::Current();
  return worker && &worker->Owner() == this;
}

// An object working on its own container runs synchronously even in asynchronous mode; only
// attached containers are deferred.
bool TPxImageIO::ShouldDefer() const { return !fOwnBitmap && fAsyncMode && !InWorkerThread(); }

// True tells the caller to return at once. The worker later calls the same method, gets False here
// and does the work.
bool TPxImageIO::Deferred(void (TPxImageIO::*Method)(const std::string&), const std::string& FileName) {
  if (!ShouldDefer()) return false;
  TPxIOThread::CreateLoadSaveFile1(*this, Method, FileName);
  return true;
}

bool TPxImageIO::Deferred(void (TPxImageIO::*Method)(TStream&), TStream& Stream) {
  if (!ShouldDefer()) return false;
  TPxIOThread::CreateLoadSaveStream(*this, Method, Stream);
  return true;
}

bool TPxImageIO::Deferred(Integer (TPxImageIO::*Method)(const std::string&), const std::string& FileName) {
  if (!ShouldDefer()) return false;
  TPxIOThread::CreateLoadSaveFileRetInt(*this, Method, FileName);
  return true;
}

bool TPxImageIO::Deferred(Integer (TPxImageIO::*Method)(TStream&), TStream& Stream) {
  if (!ShouldDefer()) return false;
  TPxIOThread::CreateLoadSaveStreamRetInt(*this, Method, Stream);
  return true;
}

Integer TPxImageIO::AsyncRunning() {
  std::lock_guard lock(fAsyncThreadsCS);
  return Integer(fAsyncThreads.size());
}

void TPxImageIO::AddWorker(std::unique_ptr<TPxIOThread> Worker) {
  JoinEndedWorkers();
  Worker->fCancelCountAtDeferral = fCancelCount.load();
  {
    std::lock_guard turn(fTurnMutex);
    // Turns count up from 0: the first worker matches fCurrentTurn at once, while the second holds
    // turn 1 and waits until EndTurn raises the counter from 0 to 1.
    Worker->fTurn = fNextTurn++;
  }
  std::lock_guard lock(fAsyncThreadsCS);
  fAsyncThreads.push_back(Worker.get());
  fOwnedThreads.push_back(std::move(Worker));
  // Reset under the list lock, so a signal left by an earlier batch does not pass for the end of
  // this worker.
  fAsyncThreadsFinishEvent.ResetEvent();
}

void TPxImageIO::WorkerEnded(TPxIOThread* Worker) {
  std::lock_guard lock(fAsyncThreadsCS);
  // Only the running list shrinks; fOwnedThreads keeps the object alive until it can be joined
  // from another thread.
  std::erase(fAsyncThreads, Worker);
  if (fAsyncThreads.empty()) fAsyncThreadsFinishEvent.SetEvent();
}

void TPxImageIO::JoinEndedWorkers() {
  // Declared outside the locked block so that the joins happen after the lock is released.
  std::vector<std::unique_ptr<TPxIOThread>> ended;
  {
    std::lock_guard lock(fAsyncThreadsCS);
    for (auto it = fOwnedThreads.begin(); it != fOwnedThreads.end();) {
      if (std::find(fAsyncThreads.begin(), fAsyncThreads.end(), it->get()) == fAsyncThreads.end()) {
        ended.push_back(std::move(*it));
        it = fOwnedThreads.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Freeing joins each thread; they have left the list, so this waits only for their return.
}

void TPxImageIO::WaitTurn(TPxIOThread& Worker) {
  std::unique_lock lock(fTurnMutex);
  fTurnChanged.wait(lock, [&] { return fCurrentTurn == Worker.fTurn; });
  // PausePoint may lock this same non-recursive mutex, so holding it here would deadlock.
  lock.unlock();
  // Busy before the suspension flag is read, so that SuspendThreads cannot miss this worker.
  Worker.fIdle = false;
  PausePoint();
}

void TPxImageIO::EndTurn() {
  std::lock_guard lock(fTurnMutex);
  ++fCurrentTurn;
  // All waiters are woken because each waits for a different turn and only one of them can
  // proceed.
  fTurnChanged.notify_all();
}

void TPxImageIO::WaitThreads(bool Aborts) {
  if (InWorkerThread()) {
    if (Aborts) SetAborting(true);
    return;
  }
  TSyncDispatcher* dispatcher = GetSyncDispatcher();
  const bool onMainThread = dispatcher && dispatcher->IsMainThread();
  for (;;) {
    size_t running;
    {
      std::lock_guard lock(fAsyncThreadsCS);
      // Repeated on each pass, so work deferred while waiting is cancelled too.
      if (Aborts) SetAborting(true);
      running = fAsyncThreads.size();
    }
    // The list decides, not the event, which merely ends the sleep early.
    if (running == 0) break;
    if (onMainThread) {
      // A worker may be waiting in Synchronize for this very thread.
      dispatcher->ProcessPending();
      // The wait is kept to 5 so that pending synchronised calls are served again soon.
      fAsyncThreadsFinishEvent.WaitFor(5);
    } else {
      fAsyncThreadsFinishEvent.WaitFor();
    }
  }
  // An empty running list does not mean that the threads have returned; joining them here ensures
  // it.
  JoinEndedWorkers();
}

void TPxImageIO::PausePoint() {
  if (!fSuspendRequested.load()) return;
  TPxIOThread* worker = TPxIOThread::Current();
  std::unique_lock lock(fTurnMutex);
  worker->fIdle = true;
  // The wait releases fTurnMutex, so ResumeThreads can take it to clear the flag.
  fTurnChanged.wait(lock, [&] { return !fSuspendRequested.load(); });
  worker->fIdle = false;
}

void TPxImageIO::SuspendThreads() {
  fSuspendRequested = true;
  for (;;) {
    bool allIdle = true;
    {
      std::lock_guard lock(fAsyncThreadsCS);
      // Workers still waiting for their turn count as idle, so only one inside an operation delays
      // the return.
      for (TPxIOThread* worker : fAsyncThreads) allIdle = allIdle && worker->fIdle.load();
    }
    if (allIdle) return;
    std::this_thread::yield();
  }
}

void TPxImageIO::ResumeThreads() {
  // Changing the flag under the mutex keeps a worker from missing the wake-up between testing the
  // flag and going to sleep.
  std::lock_guard lock(fTurnMutex);
  fSuspendRequested = false;
  fTurnChanged.notify_all();
}
