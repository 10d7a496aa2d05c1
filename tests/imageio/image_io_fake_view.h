// An image view for the tests of the I/O object: it holds a container, records what the
// object asks of it, and receives posted messages through a test dispatcher, as the GUI's
// view receives them through its event loop.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "imageio/io/view_link.h"
#include "platform/core/thread.h"
#include "platform/pximage/bitmap.h"

struct TDeliveredMessage {
  Cardinal Msg;
  intptr_t WParam;
  std::thread::id Thread;
  // The thread is left out, so a test can compare messages without knowing which thread received
  // them.
  bool operator==(const TDeliveredMessage& o) const { return Msg == o.Msg && WParam == o.WParam; }
};

class TFakeView : public TPxViewLink {
 public:
  explicit TFakeView(TTestDispatcher& dispatcher) : dispatcher_(dispatcher) {}
  // Listeners are told with true that the view is going away, then the free notifications run.
  // Both loops walk copies, so a callback may remove its own registration without deadlock or a
  // broken iterator.
  ~TFakeView() {
    for (auto& [handle, event] : CopyEvents()) event(this, true);
    for (auto& [handle, notify] : CopyFree()) notify(this);
  }

  TPxBitmap* ViewBitmap() override { return HasBitmap ? Current : nullptr; }
  Integer ViewDpiX() const override { return DpiX; }
  Integer ViewDpiY() const override { return DpiY; }
  void SetViewDpi(Integer x, Integer y) override {
    DpiX = x;
    DpiY = y;
    ++DpiUpdates;
  }
  TColor ViewBackground() const override { return BackgroundColor; }
  void SetViewBackground(TColor c) override { BackgroundColor = c; }
  bool IsThumbnailGrid() const override { return ThumbnailGrid; }
  void Repaint() override { ++Repaints; }
  void ImageChange() override { ++ImageChanges; }
  bool HasParentWindow() const override { return ParentWindow; }
  // The message is recorded when the dispatcher runs the closure, so the thread id is the
  // receiver's and not the poster's. The closure keeps a pointer to this view, which must still
  // exist when it runs.
  void PostMessage(Cardinal Msg, intptr_t WParam) override {
    dispatcher_.Post([this, Msg, WParam] {
      std::lock_guard lock(m_);
      Delivered.push_back({Msg, WParam, std::this_thread::get_id()});
    });
  }
  // Handles are numbers, not addresses. They start at 1, so none is null, and both kinds of
  // registration draw on the same counter.
  void* RegisterBitmapChangeEvent(TBitmapChangeEvent Event) override {
    std::lock_guard lock(m_);
    events_[++next_] = std::move(Event);
    return reinterpret_cast<void*>(next_);
  }
  void RemoveBitmapChangeEvent(void* Handle) override {
    std::lock_guard lock(m_);
    events_.erase(reinterpret_cast<intptr_t>(Handle));
  }
  void* AddFreeNotification(TFreeNotification Notify) override {
    std::lock_guard lock(m_);
    free_[++next_] = std::move(Notify);
    return reinterpret_cast<void*>(next_);
  }
  void RemoveFreeNotification(void* Handle) override {
    std::lock_guard lock(m_);
    free_.erase(reinterpret_cast<intptr_t>(Handle));
  }

  // The view shows its second container and tells whoever registered.
  void SwitchBitmap() {
    // Set before the listeners are called, so that ViewBitmap already gives them the new
    // container.
    Current = &Second;
    for (auto& [handle, event] : CopyEvents()) event(this, false);
  }
  size_t BitmapChangeListeners() {
    std::lock_guard lock(m_);
    return events_.size();
  }
  size_t FreeListeners() {
    std::lock_guard lock(m_);
    return free_.size();
  }
  // Runs the dispatcher until a message msg has been delivered; answers everything delivered.
  std::vector<TDeliveredMessage> DeliverUntil(Cardinal msg) {
    for (;;) {
      {
        std::lock_guard lock(m_);
        for (const auto& d : Delivered)
          if (d.Msg == msg) return Delivered;
      }
      // Runs with m_ released, because the closures posted by PostMessage lock it themselves.
      dispatcher_.ProcessMessages(50);
    }
  }

  TPxBitmap Bitmap;
  TPxBitmap Second;
  TPxBitmap* Current = &Bitmap;
  bool HasBitmap = true;
  std::atomic<Integer> DpiX{72}, DpiY{72};
  std::atomic<int> DpiUpdates{0};
  TColor BackgroundColor = 0x102030;
  bool ThumbnailGrid = false;
  bool ParentWindow = true;
  std::atomic<int> Repaints{0}, ImageChanges{0};
  std::vector<TDeliveredMessage> Delivered;

 private:
  // Copied under the lock and called without it: callbacks may come back into the view, and m_ is
  // not recursive.
  std::map<intptr_t, TBitmapChangeEvent> CopyEvents() {
    std::lock_guard lock(m_);
    return events_;
  }
  std::map<intptr_t, TFreeNotification> CopyFree() {
    std::lock_guard lock(m_);
    return free_;
  }
  // Held by reference, so the dispatcher must outlive the view.
  TTestDispatcher& dispatcher_;
  std::mutex m_;
  intptr_t next_ = 0;
  std::map<intptr_t, TBitmapChangeEvent> events_;
  std::map<intptr_t, TFreeNotification> free_;
};
