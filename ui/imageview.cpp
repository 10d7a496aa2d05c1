/*
 * Shows a photo with layers above it in a scrollable Qt widget. Changes of zoom, scroll position,
 * layers or background mark the picture dirty; the next paint event composes photo and layers into
 * a back buffer, lets the owner alter it and draws it through a QImage that shares its pixels. The
 * scroll position is clamped in one place, which also moves the scroll bars and tells the owner.
 * Messages from I/O workers are queued to the widget's thread. While a worker runs, the photo's
 * pixels are not read here: the remembered size and the last frame stand in.
 */
#include "ui/imageview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "imageio/io/image_io.h"
#include "platform/pximage/render.h"

namespace {

// Milliseconds between the repaints of a running transition, so at most about 66 a second.
constexpr int kTransitionFrameMs = 15;

// Red sits in the lowest byte: 0xFF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

TPxImageView::TPxImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  // Layer 0 and the I/O object must exist before SetScrollBars below, which asks for the photo's
  // size and so uses both.
  layers_.push_back(std::make_unique<TPxLayer>());
  io_ = std::make_unique<TPxImageIO>();
  io_->SetAttachedPxImage(this);
  // The I/O object posts its progress and end here only when it has handlers of its own.
  io_->OnProgress = [this](void*, Integer per) { HandleMessage(PXM_PROGRESS, per); };
  io_->OnFinishWork = [this](void*) { HandleMessage(PXM_WORKDONE, 0); };
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  // Moves now arrive with no button down too, which is why mouseMoveEvent checks the buttons.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  SetScrollBars(pxsbBoth);
  transition_timer_.setInterval(kTransitionFrameMs);
  // At the end the old picture is dropped before the last update, so that repaint shows the new
  // one alone.
  connect(&transition_timer_, &QTimer::timeout, this, [this] {
    if (transition_clock_.elapsed() >= transition_ms_) {
      transition_timer_.stop();
      transition_from_ = QImage();
    }
    viewport()->update();
  });
}

TPxImageView::~TPxImageView() {
  // The I/O object stops its workers before the photo they write goes.
  std::map<intptr_t, TBitmapChangeEvent> events;
  // The handlers are copied under the lock and called outside it: one that removes its
  // registration takes the same mutex, which is not recursive.
  std::map<intptr_t, TFreeNotification> frees;
  {
    std::lock_guard lock(handlers_m_);
    events = bitmap_events_;
    frees = free_notifications_;
  }
  // Both kinds of handler run while the layers and the I/O object still exist.
  for (auto& [handle, notify] : frees) notify(this);
  for (auto& [handle, event] : events) event(this, true);
  // io_ is declared before layers_, so leaving it to the members' own destruction would free the
  // layers first.
  io_.reset();
}

// --- TPxViewLink ----------------------------------------------------------------------------

void TPxImageView::SetViewDpi(Integer DpiX, Integer DpiY) {
  dpi_x_ = DpiX;
  dpi_y_ = DpiY;
}

// Queued, so that the work runs on the widget's thread. The photo may have a new size, so the old
// scroll position is clamped again.
void TPxImageView::ImageChange() {
  QMetaObject::invokeMethod(this, [this] {
    SetViewXY(view_x_, view_y_);
    Invalidate();
  }, Qt::QueuedConnection);
}

void TPxImageView::PostMessage(Cardinal Msg, intptr_t WParam) {
  // Queued events to a receiver that is gone are dropped by Qt.
  QMetaObject::invokeMethod(this, [this, Msg, WParam] { HandleMessage(Msg, WParam); }, Qt::QueuedConnection);
}

// Messages not listed are ignored. Only PXM_PROGRESS uses WParam, as the percentage.
void TPxImageView::HandleMessage(Cardinal Msg, intptr_t WParam) {
  switch (Msg) {
    case PXM_PROGRESS:
      if (OnProgress) OnProgress(Integer(WParam));
      break;
    case PXM_REPAINT: Invalidate(); break;
    case PXM_WORKDONE:
      if (OnFinishWork) OnFinishWork();
      break;
    default: break;
  }
}

// The handle is a running number cast to a pointer, not an address. Counting starts at 1, so it is
// not null, and both kinds of handler share the counter, so a handle of one kind matches nothing
// in the other map.
void* TPxImageView::RegisterBitmapChangeEvent(TBitmapChangeEvent Event) {
  std::lock_guard lock(handlers_m_);
  bitmap_events_[++next_handle_] = std::move(Event);
  return reinterpret_cast<void*>(next_handle_);
}

// An unknown or already removed handle changes nothing.
void TPxImageView::RemoveBitmapChangeEvent(void* Handle) {
  std::lock_guard lock(handlers_m_);
  bitmap_events_.erase(reinterpret_cast<intptr_t>(Handle));
}

// Called once, from the destructor, unless removed before.
void* TPxImageView::AddFreeNotification(TFreeNotification Notify) {
  std::lock_guard lock(handlers_m_);
  free_notifications_[++next_handle_] = std::move(Notify);
  return reinterpret_cast<void*>(next_handle_);
}

void TPxImageView::RemoveFreeNotification(void* Handle) {
  std::lock_guard lock(handlers_m_);
  free_notifications_.erase(reinterpret_cast<intptr_t>(Handle));
}

// --- Layers ---------------------------------------------------------------------------------

int TPxImageView::LayersAdd() {
  // Layers are held by pointer, so references to existing ones stay valid when the vector grows.
  layers_.push_back(std::make_unique<TPxLayer>());
  Invalidate();
  current_ = LayersCount() - 1;
  return current_;
}

void TPxImageView::LayersRemove(int index) {
  if (index <= 0 || index >= LayersCount()) return;
  layers_.erase(layers_.begin() + index);
  // Keeps the same layer current although the indices shift: with 3 current, removing 1 makes it
  // 2, removing 3 itself selects the photo, and removing 4 changes nothing.
  if (current_ >= index) current_ = current_ == index ? 0 : current_ - 1;
  Invalidate();
}

void TPxImageView::SetLayersCurrent(int index) {
  if (index < 0 || index >= LayersCount()) return;
  current_ = index;
  Invalidate();
}

// Answers viewport coordinates; the index is not checked. At zoom 50, with the photo's left edge
// at -30, a layer at PosX 100 starts at -30 + 50 = 20.
QRect TPxImageView::LayerRect(int index) const {
  const TViewPlacement p = Placement();
  const TPxLayer& layer = *layers_[size_t(index)];
  const double z = zoom_ / 100;
  const int left = int(p.Left + std::llround(layer.PosX * z)), top = int(p.Top + std::llround(layer.PosY * z));
  // At least one pixel each way: a layer 3 wide at zoom 10 would round to 0. An empty layer also
  // gets 1 by 1, so the callers that need pixels test for emptiness first.
  return QRect(left, top, int(std::max<int64_t>(1, std::llround(layer.Width() * z))),
               int(std::max<int64_t>(1, std::llround(layer.Height() * z))));
}

// Searches from the highest index down, the reverse of the drawing order, so the layer seen on top
// wins.
int TPxImageView::FindLayerAt(int x, int y) const {
  const double z = zoom_ / 100;
  for (int i = LayersCount() - 1; i >= 0; --i) {
    const TPxLayer& layer = *layers_[size_t(i)];
    // The photo is skipped while a worker may write it, so a point on the photo alone then gives
    // -1.
    if (i == 0 && PhotoBusy()) continue;
    // Visible and Selectable count only for layers above the photo.
    if (layer.Bitmap().IsEmpty() || (i > 0 && (!layer.Visible || !layer.Selectable))) continue;
    const QRect rect = LayerRect(i);
    if (!rect.contains(x, y)) continue;
    if (i == 0) return 0;
    // Only where the layer shows: a transparent pixel lets the click through.
    if (const TPxBitmap* alpha = layer.Bitmap().AlphaChannelIfAny()) {
      // Dividing by the scale leads back to the layer's own pixels: at zoom 200, 7 pixels from the
      // left edge is column 3. The clamp keeps the index inside the row.
      const int u = std::clamp(int((x - rect.left()) / z), 0, layer.Width() - 1);
      const int v = std::clamp(int((y - rect.top()) / z), 0, layer.Height() - 1);
      if (alpha->GetScanLine(v)[u] == 0) continue;
    }
    return i;
  }
  return -1;
}

void TPxImageView::Clear() {
  // Workers must be done before the bitmap they may be writing is freed.
  io_->WaitThreads(true);
  PxBitmap().FreeImage();
  // Set directly rather than through SetViewXY, so OnViewChange does not fire. Zoom and current
  // layer stay.
  view_x_ = view_y_ = 0;
  SyncScrollBars();
  Invalidate();
}

// --- Zoom and scrolling ---------------------------------------------------------------------

QSize TPxImageView::PhotoSize() const {
  // A worker may be writing the photo: its size is the one seen last while none did. No
  // worker starts while this thread looks, since only this thread starts them.
  if (!PhotoBusy()) photo_size_ = QSize(layers_[0]->Bitmap().Width(), layers_[0]->Bitmap().Height());
  return photo_size_;
}

// Computed afresh at each call, so a new zoom or viewport size takes effect at once; ChangeZoom
// relies on this.
TViewPlacement TPxImageView::Placement() const {
  const QSize photo = PhotoSize();
  return PlacePicture(photo.width(), photo.height(), zoom_, viewport()->width(), viewport()->height(), view_x_,
                      view_y_);
}

void TPxImageView::ChangeZoom(double zoom, bool notify_in, bool notify_out) {
  // The handlers run before the clamp, so whatever they write is still brought into the permitted
  // range.
  if (notify_in && OnZoomIn) OnZoomIn(zoom);
  if (notify_out && OnZoomOut) OnZoomOut(zoom);
  zoom = std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
  // The point of the image at the centre of the view stays there.
  const TViewPlacement before = Placement();
  // The share of the picture left of the view's centre. With a viewport of 400, a scaled width of
  // 1000 and scroll 300 it is (200 + 300) / 1000 = 0.5; at double the zoom the new scroll is 0.5 *
  // 2000 - 200 = 800. The lower bound of 1 avoids dividing by zero when there is no photo.
  const double cx = (viewport()->width() / 2.0 - before.Left) / std::max<int64_t>(1, before.ScaledWidth);
  const double cy = (viewport()->height() / 2.0 - before.Top) / std::max<int64_t>(1, before.ScaledHeight);
  zoom_ = zoom;
  const TViewPlacement after = Placement();
  view_x_ = std::llround(cx * after.ScaledWidth - viewport()->width() / 2.0);
  view_y_ = std::llround(cy * after.ScaledHeight - viewport()->height() / 2.0);
  // Clamps the result, so near an edge, or once the picture is centred, the middle point may move
  // after all.
  SetViewXY(view_x_, view_y_);
}

// Raises neither zoom event; those belong to the single steps.
void TPxImageView::SetZoom(double percent) { ChangeZoom(percent, false, false); }

// Fits once: a later resize keeps this zoom. Without a photo the zoom becomes 100.
void TPxImageView::Fit() {
  const QSize photo = PhotoSize();
  zoom_ = FitZoom(photo.width(), photo.height(), viewport()->width(), viewport()->height());
  SetViewXY(0, 0);
}

void TPxImageView::ZoomIn() { ChangeZoom(ZoomInStep(zoom_), true, false); }

void TPxImageView::ZoomOut() { ChangeZoom(ZoomOutStep(zoom_), false, true); }

void TPxImageView::SetZoomFilter(TResampleFilter filter) {
  zoom_filter_ = filter;
  Invalidate();
}

// The position asked for may lie outside the picture; the clamped one is stored. Fields and scroll
// bars are up to date before OnViewChange runs, and it runs even if nothing moved.
void TPxImageView::SetViewXY(int64_t x, int64_t y) {
  const QSize photo = PhotoSize();
  const TViewPlacement p =
      PlacePicture(photo.width(), photo.height(), zoom_, viewport()->width(), viewport()->height(), x, y);
  view_x_ = p.ViewX;
  view_y_ = p.ViewY;
  SyncScrollBars();
  Invalidate();
  if (OnViewChange) OnViewChange();
}

// Only the bars are hidden with pxsbNone. Their ranges are still kept, and dragging still scrolls.
void TPxImageView::SetScrollBars(TPxScrollBars bars) {
  scroll_bars_ = bars;
  const Qt::ScrollBarPolicy policy = bars == pxsbNone ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
  SyncScrollBars();
}

void TPxImageView::SyncScrollBars() {
  const TViewPlacement p = Placement();
  // Setting a range or value can call scrollContentsBy at once, which would read both bars while
  // one still holds its old value and overwrite the position. The flag keeps it out.
  syncing_scroll_ = true;
  // Scroll bars count in int; a picture scaled beyond that scrolls in proportion.
  horizontalScrollBar()->setRange(0, int(std::min<int64_t>(p.MaxViewX, INT32_MAX)));
  // One page is one viewport, which also sizes the slider.
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setValue(int(std::min<int64_t>(view_x_, INT32_MAX)));
  verticalScrollBar()->setRange(0, int(std::min<int64_t>(p.MaxViewY, INT32_MAX)));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setValue(int(std::min<int64_t>(view_y_, INT32_MAX)));
  syncing_scroll_ = false;
}

// Takes the absolute bar values instead of the deltas, and composes anew rather than shifting the
// pixels on screen.
void TPxImageView::scrollContentsBy(int, int) {
  if (syncing_scroll_) return;
  view_x_ = horizontalScrollBar()->value();
  view_y_ = verticalScrollBar()->value();
  Invalidate();
  if (OnViewChange) OnViewChange();
}

void TPxImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The buffer is reallocated at the next composition; the frame must not point into it.
  frame_ = frame_.copy();
  // A larger viewport lowers the furthest position: for a picture 1000 wide, going from 400 to 800
  // takes it from 600 to 200.
  SetViewXY(view_x_, view_y_);
}

void TPxImageView::SetBackground(TColor color) {
  background_ = color;
  Invalidate();
}

// --- Painting -------------------------------------------------------------------------------

void TPxImageView::LockPaint() { ++paint_locks_; }

// A surplus unlock is ignored. If an update lock is still held, the picture stays dirty and is
// composed after that one goes.
void TPxImageView::UnlockPaint() {
  if (paint_locks_ > 0 && --paint_locks_ == 0) Update();
}

void TPxImageView::LockUpdate() { ++update_locks_; }

int TPxImageView::UnlockUpdate() {
  if (update_locks_ > 0 && --update_locks_ == 0) Update();
  return update_locks_;
}

// Qt merges pending updates, so several changes in a row cost one composition.
void TPxImageView::Invalidate() {
  dirty_ = true;
  viewport()->update();
}

// Unlike Invalidate, paints before it returns, though paintEvent still composes nothing while
// locked or while a worker runs.
void TPxImageView::Update() {
  SetViewXY(view_x_, view_y_);
  dirty_ = true;
  viewport()->repaint();
}

TRenderRects TPxImageView::GetRenderRectangles() const {
  const QSize photo = PhotoSize();
  return VisibleRects(Placement(), photo.width(), photo.height(), viewport()->width(), viewport()->height());
}

bool TPxImageView::PhotoBusy() const { return io_->AsyncRunning() > 0; }

// Reads the photo's pixels directly, so it may run only when PhotoBusy is false; paintEvent checks
// that.
void TPxImageView::Compose() {
  const int w = std::max(1, viewport()->width()), h = std::max(1, viewport()->height());
  if (!back_buffer_.Allocate(w, h, px24RGB)) {
    // The old frame may point into the buffer's former pixels, so it goes. A null frame makes
    // paintEvent fill the background and try again next time.
    frame_ = QImage();
    return;
  }
  back_buffer_.Fill(background_);
  const TPxBitmap& photo = PxBitmap();
  // Without a photo the layers are not drawn either, only the background.
  if (!photo.IsEmpty()) {
    const TViewPlacement p = Placement();
    RenderToTPxBitmap(photo, back_buffer_, int(p.Left), int(p.Top), int(p.ScaledWidth), int(p.ScaledHeight), 0, 0,
                      photo.Width(), photo.Height(), zoom_filter_);
    // The render copies the photo's transparency into the frame, which shows none.
    back_buffer_.RemoveAlphaChannel();
    // Ascending order puts higher indices on top.
    for (int i = 1; i < LayersCount(); ++i) {
      const TPxLayer& layer = *layers_[size_t(i)];
      if (!layer.Visible || layer.Bitmap().IsEmpty()) continue;
      const QRect r = LayerRect(i);
      RenderToTPxBitmapEx(layer.Bitmap(), back_buffer_, r.left(), r.top(), r.width(), r.height(), 0, 0, layer.Width(),
                          layer.Height(), layer.Transparency, zoom_filter_, layer.Operation, 1.0);
    }
    back_buffer_.RemoveAlphaChannel();
  }
  ++compose_count_;
  // Runs before the pixels are wrapped for display, so the owner's changes show in this very
  // frame.
  if (OnDrawBackBuffer) OnDrawBackBuffer();
  // The back buffer's rows are blue, green, red: QImage's BGR888, padded the same way. The
  // frame shares the buffer's pixels until the next composition.
  frame_ = QImage(back_buffer_.Bits(), w, h, back_buffer_.RowLen(), QImage::Format_BGR888);
}

void TPxImageView::paintEvent(QPaintEvent*) {
  // While locked, or while a worker writes the photo, the last picture stays; a repaint
  // that changes nothing (a transition's frame, an uncovered window) composes nothing.
  if ((dirty_ || frame_.isNull()) && !PaintLocked() && !PhotoBusy()) {
    Compose();
    // Cleared after Compose, so an Invalidate from inside OnDrawBackBuffer does not bring on
    // another composition.
    dirty_ = false;
  }
  QPainter painter(viewport());
  if (frame_.isNull()) {
    painter.fillRect(viewport()->rect(), ToQColor(background_));
    return;
  }
  painter.drawImage(0, 0, frame_);
  if (!transition_from_.isNull() && transition_timer_.isActive()) {
    // The new frame lies beneath at full strength and the old one fades above it: 100 ms into 400
    // its opacity is 0.75. A late timer can pass the end, hence the clamp.
    const double t = std::clamp(double(transition_clock_.elapsed()) / std::max(1, transition_ms_), 0.0, 1.0);
    painter.setOpacity(1 - t);
    painter.drawImage(0, 0, transition_from_);
    painter.setOpacity(1);
  }
  // Drawn on the screen only, not into the back buffer, so neither the owner's event nor a
  // transition picks up the box.
  if (current_ > 0 && current_ < LayersCount() && layers_[size_t(current_)]->VisibleBox &&
      layers_[size_t(current_)]->Visible) {
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    // A one-pixel pen covers one pixel more than the rectangle's size each way; taking 1 off keeps
    // the line within the layer.
    painter.drawRect(LayerRect(current_).adjusted(0, 0, -1, -1));
  }
}

// --- Transitions ----------------------------------------------------------------------------

void TPxImageView::PrepareTransition() { transition_from_ = frame_.copy(); }

// PrepareTransition must come before the picture changes, as it copies the frame now on screen.
// Without that copy, or with no effect or time, the new picture shows at once. A call during a
// transition restarts the clock.
void TPxImageView::RunTransition(TPxTransitionEffect effect, int duration_ms) {
  if (effect == pxtNone || transition_from_.isNull() || duration_ms <= 0) {
    transition_from_ = QImage();
    viewport()->update();
    return;
  }
  transition_ms_ = duration_ms;
  transition_clock_.start();
  transition_timer_.start();
  viewport()->update();
}

// --- Mouse ----------------------------------------------------------------------------------

void TPxImageView::mousePressEvent(QMouseEvent* event) {
  QAbstractScrollArea::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  drag_start_ = event->position().toPoint();
  drag_layer_ = -1;
  if (mouse_interact_.Contains(miMoveLayers)) {
    const int layer = FindLayerAt(drag_start_.x(), drag_start_.y());
    // The photo (0) and empty space (-1) cannot be dragged as layers, which leaves the press to
    // scrolling.
    if (layer > 0) {
      SetLayersCurrent(layer);
      if (OnLayerNotify) OnLayerNotify(layer, pxlSelected);
      drag_layer_ = layer;
      drag_pos_x_ = Layer(layer).PosX;
      drag_pos_y_ = Layer(layer).PosY;
    }
  }
  // A grabbed layer takes precedence over scrolling.
  dragging_ = drag_layer_ > 0 || mouse_interact_.Contains(miScroll);
  drag_view_x_ = view_x_;
  drag_view_y_ = view_y_;
}

void TPxImageView::mouseMoveEvent(QMouseEvent* event) {
  QAbstractScrollArea::mouseMoveEvent(event);
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  // Measured from the press point, not the last move, so rounding does not add up over a long
  // drag.
  const QPoint delta = event->position().toPoint() - drag_start_;
  // The bounds are checked again because layers may be removed during the drag.
  if (drag_layer_ > 0 && drag_layer_ < LayersCount()) {
    const double z = zoom_ / 100;
    // Screen distance becomes photo pixels: at zoom 50, dragging by 10 moves the layer by 20.
    Layer(drag_layer_).PosX = drag_pos_x_ + int(std::lround(delta.x() / z));
    Layer(drag_layer_).PosY = drag_pos_y_ + int(std::lround(delta.y() / z));
    if (OnLayerNotify) OnLayerNotify(drag_layer_, pxlMoving);
    Invalidate();
  } else if (mouse_interact_.Contains(miScroll)) {
    // Subtracted so that the picture follows the mouse: dragging right lowers the scroll position.
    SetViewXY(drag_view_x_ - delta.x(), drag_view_y_ - delta.y());
  }
}

void TPxImageView::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractScrollArea::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Also sent after a plain click on a layer, with no move between.
  if (dragging_ && drag_layer_ > 0 && drag_layer_ < LayersCount() && OnLayerNotify) OnLayerNotify(drag_layer_, pxlMoved);
  dragging_ = false;
  drag_layer_ = -1;
}

// One step per event, however large the delta, about the centre of the view and not the pointer.
// The base class is not called, so the wheel does not scroll.
void TPxImageView::wheelEvent(QWheelEvent* event) {
  if (event->angleDelta().y() > 0) ZoomIn();
  else if (event->angleDelta().y() < 0) ZoomOut();
  event->accept();
}
