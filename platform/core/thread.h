// Threads, critical sections and events in the shape the workers use, and Synchronize: a
// call that runs on the GUI thread while the worker waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Where Synchronize sends its calls. The GUI installs one that posts to its event loop and
// waits; tests install TTestDispatcher. Without one, the call runs on the calling thread.
class TSyncDispatcher {
 public:
  virtual ~TSyncDispatcher() = default;
  // Runs fn on the main thread and returns when it has run; an exception fn raises is
  // raised again in the caller.
  virtual void RunOnMainThread(const std::function<void()>& fn) = 0;
  virtual bool IsMainThread() const = 0;
  // Runs fn on the main thread later (Queue). By default it is run and waited for.
  virtual void Post(std::function<void()> fn) { RunOnMainThread(fn); }
  // Called on the main thread while it waits for a worker (TThread::WaitFor), so that the
  // worker's Synchronize calls still run: the platform's WaitFor does the same.
  virtual void ProcessPending() {}
};
void SetSyncDispatcher(TSyncDispatcher* dispatcher);
TSyncDispatcher* GetSyncDispatcher();
// Runs fn on the main thread and waits (runs at once when already on it).
void Synchronize(const std::function<void()>& fn);
// Posts fn to the main thread without waiting (Queue).
void QueueOnMainThread(std::function<void()> fn);

// A queue of calls that a test thread drains: stands in for the GUI's event loop.
class TTestDispatcher : public TSyncDispatcher {
 public:
  TTestDispatcher();  // the constructing thread is the main thread
  void RunOnMainThread(const std::function<void()>& fn) override;
  bool IsMainThread() const override;
  void Post(std::function<void()> fn) override;
  void ProcessPending() override { ProcessMessages(0); }
  // Runs queued calls; waits up to timeout_ms for the first one. Answers how many ran.
  int ProcessMessages(int timeout_ms = 0);
 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A worker thread. Execute runs on the new thread; Start begins it (the constructor may
// start it at once when created_suspended is false: call Start from the derived
// constructor's end instead, since virtual calls are not dispatched during construction).
class TThread {
 public:
  explicit TThread(bool created_suspended = true);
  // Sets Terminated and waits for the thread. By then the derived part is already gone,
  // so a derived class whose Execute may still run calls Terminate() and WaitFor() in its
  // own destructor.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for the end of Execute and OnTerminate; answers ReturnValue. Not for a thread
  // that frees itself.
  int WaitFor();
  bool Finished() const { return finished_; }
  // Execute and OnTerminate are over: WaitFor would not block.
  bool Ended() const { return ended_; }
  // When set before Start, the object deletes itself after Execute and OnTerminate.
  bool FreeOnTerminate = false;
  // Runs on the main thread (Synchronize) after Execute, unless the thread was disowned.
  std::function<void(TThread*)> OnTerminate;
  // Cuts the worker off from the object that started it, which is about to go: from now on
  // none of its Synchronize calls and no OnTerminate run (a call already waiting on the main
  // thread returns without running), so nothing of the owner is touched any more. Also
  // asks the thread to terminate. Call it on the main thread: the calls are checked there,
  // so no call can slip in between.
  void Disown();
  bool Disowned() const { return disowned_; }
  int ReturnValue = 0;
  // What Execute raised, if anything; the thread ends normally either way.
  std::exception_ptr FatalException;
  std::thread::id ThreadID() const { return id_; }

 protected:
  virtual void Execute() = 0;
  // Runs fn on the main thread and waits; does nothing once the thread is disowned.
  void Synchronize(const std::function<void()>& fn);

 private:
  void Run();
  std::thread thread_;
  std::thread::id id_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> disowned_{false};
  std::atomic<bool> ended_{false};
  std::mutex done_mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;  // Execute and OnTerminate are over
  bool started_ = false;
};

// Recursive, as the platform's critical sections are.
class TCriticalSection {
 public:
  void Enter() { m_.lock(); }
  void Leave() { m_.unlock(); }
  bool TryEnter() { return m_.try_lock(); }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }
 private:
  std::recursive_mutex m_;
};

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A manual- or auto-reset event.
class TEvent {
 public:
  explicit TEvent(bool manual_reset = true, bool initial_state = false);
  void SetEvent();
  void ResetEvent();
  // timeout_ms < 0 waits for ever.
  TWaitResult WaitFor(int timeout_ms = -1);
 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool manual_;
  bool state_;
};
