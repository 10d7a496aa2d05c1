// What the I/O object needs of an image view it is attached to. The image layer links no
// GUI library, so the GUI's image view implements this interface and hands itself over.
//
// Calls marked "any thread" may come from a worker of the I/O object's asynchronous mode
// while the GUI thread runs; the view makes them safe (typically by queueing the work to its
// own thread). The others come from the thread that owns the I/O object.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

class TPxBitmap;

// Messages the I/O object posts to its view from a worker.
constexpr Cardinal PXM_REPAINT = 8024;    // wParam 0: repaint the view
constexpr Cardinal PXM_PROGRESS = 8027;   // wParam: percent of the running operation
constexpr Cardinal PXM_WORKDONE = 8028;   // wParam 0: the operation has ended

class TPxViewLink {
 public:
  // The view's image container; nullptr when it keeps none. Any thread.
  virtual TPxBitmap* ViewBitmap() = 0;

  virtual Integer ViewDpiX() const = 0;
  virtual Integer ViewDpiY() const = 0;
  // Sets both resolutions inside one locked update of the view. Any thread.
  virtual void SetViewDpi(Integer DpiX, Integer DpiY) = 0;

  virtual TColor ViewBackground() const = 0;
  virtual void SetViewBackground(TColor Color) = 0;
  // A thumbnail grid keeps its own background and resolution.
  virtual bool IsThumbnailGrid() const = 0;

  // Repaints at once; called on the view's own thread only.
  virtual void Repaint() = 0;
  // The image in the container changed (size, pixels). Any thread.
  virtual void ImageChange() = 0;
  // Whether the view sits in a window; without one, messages would reach nobody and the
  // I/O object calls its own events directly. Any thread.
  virtual bool HasParentWindow() const = 0;
  // Queues a message that the view receives on its own thread, in posting order; fails
  // silently when the view is gone. Any thread.
  virtual void PostMessage(Cardinal Msg, intptr_t WParam) = 0;

  // Called when the view replaces its container, and with Destroying True when it goes.
  using TBitmapChangeEvent = std::function<void(TPxViewLink* Sender, bool Destroying)>;
  // Answers a handle for RemoveBitmapChangeEvent.
  virtual void* RegisterBitmapChangeEvent(TBitmapChangeEvent Event) = 0;
  virtual void RemoveBitmapChangeEvent(void* Handle) = 0;

  // Told once at the start of the view's destruction, while it is still whole, independent
  // of the bitmap-change events, so that an I/O object never keeps a dangling view.
  using TFreeNotification = std::function<void(TPxViewLink* Sender)>;
  virtual void* AddFreeNotification(TFreeNotification Notify) = 0;
  virtual void RemoveFreeNotification(void* Handle) = 0;

 protected:
  ~TPxViewLink() = default;
};
