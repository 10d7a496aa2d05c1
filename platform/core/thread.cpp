/*
 * Runs work on threads and hands calls back to the main thread through one process-wide
 * dispatcher. A thread executes its body, reports its end through a synchronized OnTerminate, and
 * only then marks itself done, which is what WaitFor waits for. Because that report may need the
 * main thread, a wait made there keeps serving pending calls.
 */
#include "platform/core/thread.h"

#include <chrono>
#include <deque>

namespace {
std::atomic<TSyncDispatcher*> g_dispatcher{nullptr};
}

void SetSyncDispatcher(TSyncDispatcher* dispatcher) { g_dispatcher = dispatcher; }
TSyncDispatcher* GetSyncDispatcher() { return g_dispatcher; }

void Synchronize(const std::function<void()>& fn) {
  // Read once, so the test and the call use the same dispatcher even if another is set meanwhile.
  // With none set, the function runs on the calling thread.
  TSyncDispatcher* d = g_dispatcher;
  if (!d || d->IsMainThread()) {
    fn();
    return;
  }
  d->RunOnMainThread(fn);
}

void QueueOnMainThread(std::function<void()> fn) {
  TSyncDispatcher* d = g_dispatcher;
  if (!d) {
    fn();
    return;
  }
  // Posted even from the main thread, so there the function runs later, not within this call.
  d->Post(std::move(fn));
}

// ---- TTestDispatcher

struct TTestDispatcher::Impl {
  std::thread::id main_id;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> queue;
};

// The thread that creates the dispatcher becomes its main thread.
TTestDispatcher::TTestDispatcher() : impl_(std::make_shared<Impl>()) { impl_->main_id = std::this_thread::get_id(); }

bool TTestDispatcher::IsMainThread() const { return std::this_thread::get_id() == impl_->main_id; }

void TTestDispatcher::Post(std::function<void()> fn) {
  std::lock_guard lock(impl_->m);
  impl_->queue.push_back(std::move(fn));
  impl_->cv.notify_all();
}

void TTestDispatcher::RunOnMainThread(const std::function<void()>& fn) {
  // Queuing here would deadlock: the main thread would wait for a queue that it alone empties.
  if (IsMainThread()) {
    fn();
    return;
  }
  // The waiting state is shared so that it outlives this frame only as long as needed.
  struct Call {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
  };
  auto call = std::make_shared<Call>();
  // Capturing fn by reference works because the caller stays blocked until done is set. An
  // exception is carried back and raised in the caller instead of in the message loop.
  Post([call, &fn] {
    try {
      fn();
    } catch (...) {
      call->error = std::current_exception();
    }
    std::lock_guard lock(call->m);
    call->done = true;
    call->cv.notify_all();
  });
  std::unique_lock lock(call->m);
  call->cv.wait(lock, [&] { return call->done; });
  if (call->error) std::rethrow_exception(call->error);
}

int TTestDispatcher::ProcessMessages(int timeout_ms) {
  int ran = 0;
  std::unique_lock lock(impl_->m);
  if (timeout_ms > 0)
    impl_->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !impl_->queue.empty(); });
  while (!impl_->queue.empty()) {
    std::function<void()> fn = std::move(impl_->queue.front());
    impl_->queue.pop_front();
    // Released so that the function can post more work; whatever it adds is run in this same pass.
    lock.unlock();
    fn();
    ++ran;
    lock.lock();
  }
  return ran;
}

// ---- TThread

TThread::TThread(bool) {}

TThread::~TThread() {
  if (!thread_.joinable()) return;
  if (std::this_thread::get_id() == id_) {
    // FreeOnTerminate was set while running: the thread is deleting itself.
    thread_.detach();
    return;
  }
  // Asks the body to stop before waiting for it.
  terminated_ = true;
  WaitFor();
}

void TThread::Disown() {
  disowned_ = true;
  terminated_ = true;
}

void TThread::Synchronize(const std::function<void()>& fn) {
  ::Synchronize([this, &fn] {
    // Tested when the call runs, not when it is queued, so a Disown made in between still
    // suppresses it. This covers OnTerminate too.
    if (!disowned_) fn();
  });
}

void TThread::Start() {
  if (started_) return;
  started_ = true;
  const bool free_on_terminate = FreeOnTerminate;
  thread_ = std::thread(&TThread::Run, this);
  id_ = thread_.get_id();
  if (free_on_terminate) thread_.detach();
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    FatalException = std::current_exception();
  }
  // Set before OnTerminate, so the handler already sees the thread as finished.
  finished_ = true;
  if (OnTerminate) {
    try {
      Synchronize([this] { OnTerminate(this); });
    } catch (...) {
      // An exception from Execute takes precedence over one from the handler.
      if (!FatalException) FatalException = std::current_exception();
    }
  }
  if (FreeOnTerminate) {
    delete this;
    return;
  }
  std::lock_guard lock(done_mutex_);
  done_ = true;
  ended_ = true;
  done_cv_.notify_all();
}

int TThread::WaitFor() {
  if (!thread_.joinable()) return ReturnValue;
  if (std::this_thread::get_id() == id_) return ReturnValue;  // a thread cannot wait for itself
  TSyncDispatcher* d = GetSyncDispatcher();
  const bool on_main = d && d->IsMainThread();
  std::unique_lock lock(done_mutex_);
  while (!done_) {
    if (on_main) {
      lock.unlock();
      // The worker may be blocked in Synchronize, so its call must be served or both threads would
      // wait forever. The lock is dropped so the worker can mark itself done.
      d->ProcessPending();
      lock.lock();
      // New calls do not signal this condition, hence the short waits between rounds.
      done_cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return done_; });
    } else {
      done_cv_.wait(lock, [&] { return done_; });
    }
  }
  lock.unlock();
  thread_.join();
  return ReturnValue;
}

// ---- TEvent

TEvent::TEvent(bool manual_reset, bool initial_state) : manual_(manual_reset), state_(initial_state) {}

void TEvent::SetEvent() {
  // Notified under the lock: a waiter that returns may free the event at once.
  std::lock_guard lock(m_);
  // The state is remembered when nobody waits, but not counted: two calls before a wait release
  // one waiter of an automatic event.
  state_ = true;
  if (manual_) cv_.notify_all();
  else cv_.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(m_);
  state_ = false;
}

TWaitResult TEvent::WaitFor(int timeout_ms) {
  std::unique_lock lock(m_);
  // Negative waits without limit; zero just tests the state.
  if (timeout_ms < 0) {
    cv_.wait(lock, [&] { return state_; });
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return state_; })) {
    return wrTimeout;
  }
  // Cleared under the same lock, so one signal lets a single waiter through.
  if (!manual_) state_ = false;
  return wrSignaled;
}
