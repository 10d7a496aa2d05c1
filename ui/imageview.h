// The image view: a photo (layer 0) with layers above it, zoomed with a resampling filter
// and scrolled, composed into a back buffer that its owner may process before it is shown
// (the live preview), with a cross-dissolve from the previous picture, and the layers
// selectable and movable with the mouse. It owns an I/O object attached to itself: loads
// into layer 0, in asynchronous mode on a worker whose progress and end arrive here as
// posted messages.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "imageio/io/view_link.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/render_operation.h"
#include "platform/pximage/resample_filter.h"
#include "ui/imageview_geometry.h"
#include "ui/mouse_interact.h"

class TPxImageIO;

// One picture above (or, for index 0, being) the photo. Positions and sizes are in the
// photo's pixels, so a layer keeps its place on the photo at any zoom.
class TPxLayer {
 public:
  TPxBitmap& Bitmap() { return *bitmap_; }
  const TPxBitmap& Bitmap() const { return *bitmap_; }
  int Width() const { return bitmap_->Width(); }
  int Height() const { return bitmap_->Height(); }
  int PosX = 0;
  int PosY = 0;
  bool Visible = true;
  // The mouse may select and drag it (where it is not transparent).
  bool Selectable = true;
  // A frame shows around it while it is the current layer.
  bool VisibleBox = true;
  TPxRenderOperation Operation = roNormal;
  // 0 fully transparent, 255 (and above) opaque.
  int Transparency = 255;

 private:
  std::unique_ptr<TPxBitmap> bitmap_ = std::make_unique<TPxBitmap>();
};

enum TPxLayerEvent : uint8_t { pxlSelected, pxlMoving, pxlMoved };
enum TPxScrollBars : uint8_t { pxsbNone, pxsbBoth };
enum TPxTransitionEffect : uint8_t { pxtNone, pxtCrossDissolve };

class TPxImageView : public QAbstractScrollArea, public TPxViewLink {
  Q_OBJECT
 public:
  explicit TPxImageView(QWidget* parent = nullptr);
  ~TPxImageView() override;

  // The I/O object attached to this view (owned).
  TPxImageIO& IO() { return *io_; }

  // --- Layers -------------------------------------------------------------------------------
  int LayersCount() const { return int(layers_.size()); }
  TPxLayer& Layer(int index) { return *layers_[size_t(index)]; }
  // The photo.
  TPxBitmap& PxBitmap() { return layers_[0]->Bitmap(); }
  // Appends a layer (empty, at 0, 0) and makes it current; answers its index.
  int LayersAdd();
  // Removes a layer above the photo; the current layer falls back to the photo.
  void LayersRemove(int index);
  int LayersCurrent() const { return current_; }
  void SetLayersCurrent(int index);
  // The topmost visible selectable layer under a point of the viewport that is not
  // transparent there; 0 on the photo, -1 beside it.
  int FindLayerAt(int x, int y) const;
  // The photo becomes empty; the layers stay.
  void Clear();

  // --- Zoom and scrolling -----------------------------------------------------------------
  double Zoom() const { return zoom_; }
  void SetZoom(double percent);
  void Fit();
  // One step, through OnZoomIn / OnZoomOut, which may change the new zoom.
  void ZoomIn();
  void ZoomOut();
  TResampleFilter ZoomFilter() const { return zoom_filter_; }
  void SetZoomFilter(TResampleFilter filter);
  int64_t ViewX() const { return view_x_; }
  int64_t ViewY() const { return view_y_; }
  void SetViewXY(int64_t x, int64_t y);
  TPxScrollBars ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TPxScrollBars bars);
  TMouseInteract MouseInteract() const { return mouse_interact_; }
  void SetMouseInteract(TMouseInteract interact) { mouse_interact_ = interact; }
  TColor Background() const { return background_; }
  void SetBackground(TColor color);

  // --- Painting -----------------------------------------------------------------------------
  // While locked the view keeps showing its last picture. Unlocking the last lock repaints.
  void LockPaint();
  void UnlockPaint();
  // Updates counted apart from painting, as the load protocol locks and unlocks them.
  void LockUpdate();
  // Answers the locks left.
  int UnlockUpdate();
  bool PaintLocked() const { return paint_locks_ > 0 || update_locks_ > 0; }
  // Composes and repaints now (the owner's back-buffer event runs again).
  void Update();
  // The picture's visible rectangle in the back buffer and the image part it shows.
  TRenderRects GetRenderRectangles() const;
  // The composed frame; valid during OnDrawBackBuffer, which may change its pixels.
  TPxBitmap& BackBuffer() { return back_buffer_; }
  // How many times the back buffer has been composed (a repaint that was needed).
  uint64_t ComposeCount() const { return compose_count_; }

  // --- Transitions --------------------------------------------------------------------------
  // Keeps the picture on screen as the start of the next transition.
  void PrepareTransition();
  void RunTransition(TPxTransitionEffect effect, int duration_ms);
  bool TransitionRunning() const { return transition_timer_.isActive(); }

  // --- Events -------------------------------------------------------------------------------
  std::function<void()> OnDrawBackBuffer;
  // Per cent of the I/O object's running load or save, on this view's thread.
  std::function<void(Integer per)> OnProgress;
  std::function<void()> OnFinishWork;
  // The view zooms itself one step (wheel, ZoomIn, ZoomOut); the handler may change it.
  std::function<void(double& NewZoom)> OnZoomIn;
  std::function<void(double& NewZoom)> OnZoomOut;
  std::function<void()> OnViewChange;
  std::function<void(int layer, TPxLayerEvent event)> OnLayerNotify;

  // --- TPxViewLink ----------------------------------------------------------------------------
  TPxBitmap* ViewBitmap() override { return &layers_[0]->Bitmap(); }
  Integer ViewDpiX() const override { return dpi_x_; }
  Integer ViewDpiY() const override { return dpi_y_; }
  void SetViewDpi(Integer DpiX, Integer DpiY) override;
  TColor ViewBackground() const override { return background_; }
  void SetViewBackground(TColor Color) override { SetBackground(Color); }
  bool IsThumbnailGrid() const override { return false; }
  void Repaint() override { Update(); }
  void ImageChange() override;
  bool HasParentWindow() const override { return true; }
  void PostMessage(Cardinal Msg, intptr_t WParam) override;
  void* RegisterBitmapChangeEvent(TBitmapChangeEvent Event) override;
  void RemoveBitmapChangeEvent(void* Handle) override;
  void* AddFreeNotification(TFreeNotification Notify) override;
  void RemoveFreeNotification(void* Handle) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void HandleMessage(Cardinal Msg, intptr_t WParam);
  // The picture must be composed again at the next paint.
  void Invalidate();
  TViewPlacement Placement() const;
  QSize PhotoSize() const;
  // True while a worker of the I/O object may be writing the photo.
  bool PhotoBusy() const;
  // Composes the back buffer into frame_.
  void Compose();
  void SyncScrollBars();
  void ChangeZoom(double zoom, bool notify_in, bool notify_out);
  QRect LayerRect(int index) const;

  std::unique_ptr<TPxImageIO> io_;
  std::vector<std::unique_ptr<TPxLayer>> layers_;
  int current_ = 0;
  double zoom_ = 100;
  TResampleFilter zoom_filter_ = rfNone;
  int64_t view_x_ = 0, view_y_ = 0;
  TPxScrollBars scroll_bars_ = pxsbBoth;
  TMouseInteract mouse_interact_{miMoveLayers};
  std::atomic<TColor> background_{0};
  std::atomic<Integer> dpi_x_{300}, dpi_y_{300};

  int paint_locks_ = 0;
  int update_locks_ = 0;
  TPxBitmap back_buffer_;
  QImage frame_;  // the last composed picture
  bool dirty_ = true;
  mutable QSize photo_size_;
  uint64_t compose_count_ = 0;
  bool syncing_scroll_ = false;

  QImage transition_from_;
  QTimer transition_timer_;
  QElapsedTimer transition_clock_;
  int transition_ms_ = 0;

  // Mouse dragging: the press point, the scroll position or layer position it started at.
  bool dragging_ = false;
  int drag_layer_ = -1;
  QPoint drag_start_;
  int64_t drag_view_x_ = 0, drag_view_y_ = 0;
  int drag_pos_x_ = 0, drag_pos_y_ = 0;

  std::mutex handlers_m_;
  intptr_t next_handle_ = 0;
  std::map<intptr_t, TBitmapChangeEvent> bitmap_events_;
  std::map<intptr_t, TFreeNotification> free_notifications_;
};
