/*
 * Lays out images as a scrolling grid and loads the thumbnails in and near the view. Changes to
 * the items, the size or the scroll position start a zero-length timer; its Demand hands jobs to
 * the loader, whose results come back through the event loop to Deliver, which stores them and
 * repaints. Items are matched by Id across that gap, because indexes shift when an image is
 * removed. The selection, current_ and anchor_ do hold indexes and must be adjusted along with
 * items_. Mouse and key handlers report the selection changes they make; the programmatic calls
 * report nothing.
 */
#include "ui/imagemview.h"

#include <QDir>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "imagebase/registry/registry.h"
#include "ui/thumbnail_disk_cache.h"
#include "ui/thumbnailloader.h"

namespace {

// Each thumbnail sits on a light frame like a printed photo; the box inside is what the
// loader fits the picture into.
constexpr int kFrameWidth = 2;
// The inset of the selection rectangle in paintEvent is worked out for this width; change the two
// together.
constexpr int kSelectionWidth = 3;
const QColor kBackground(0, 0, 0);
const QColor kFrame(0xD8, 0xD8, 0xD8);
const QColor kSelection(0x80, 0x80, 0x80);

}  // namespace

TPxImageMView::TPxImageMView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole viewport itself, so a background fill before it would be wasted and
  // could flicker.
  viewport()->setAutoFillBackground(false);
  viewport()->setMouseTracking(true);
  demand_timer_.setSingleShot(true);
  // With a zero interval the timer fires once control is back in the event loop, so a burst of
  // changes ends in a single Demand.
  demand_timer_.setInterval(0);
  connect(&demand_timer_, &QTimer::timeout, this, [this] { Demand(); });
}

// The loader's callback uses pending_deliveries_, which is declared after loader_ and would by
// default be destroyed before it. Resetting the loader here ends the threads while the whole
// object still exists; deliveries already queued are discarded by Qt along with their receiver.
TPxImageMView::~TPxImageMView() {
  // The threads end before the items they deliver to.
  loader_.reset();
}

// --- Contents -----------------------------------------------------------------------------

void TPxImageMView::FillFromDirectory(const std::string& folder) {
  // Clear leaves next_id_ running, so a late result for the old folder finds no item with its Id
  // and cannot land on a new image.
  Clear();
  const QDir dir(QString::fromStdString(folder));
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
    std::string path = file.absoluteFilePath().toStdString();
    if (!IsLoadableFileName(path, false)) continue;
    TItem item;
    item.Id = next_id_++;
    item.FileName = std::move(path);
    items_.push_back(std::move(item));
  }
  ReindexItems();
  UpdateScrollBars();
  ScheduleDemand();
  viewport()->update();
}

// There is no test of the file name here, unlike in FillFromDirectory; a file that fails to load
// ends up as a corrupt item with the crossed-out card.
void TPxImageMView::AppendFile(const std::string& path) {
  TItem item;
  item.Id = next_id_++;
  item.FileName = path;
  items_.push_back(std::move(item));
  ReindexItems();
  UpdateScrollBars();
  ScheduleDemand();
  viewport()->update();
}

void TPxImageMView::Clear() {
  if (loader_) loader_->DropWaiting();
  // The disk copies are known by the names in the items, so they are deleted before the items go.
  for (const TItem& item : items_)
    if (!item.CacheFile.empty()) std::remove(item.CacheFile.c_str());
  disk_order_.clear();
  items_.clear();
  index_of_.clear();
  selected_.clear();
  current_ = anchor_ = -1;
  verticalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

std::string TPxImageMView::ImageFileName(int index) const {
  return index >= 0 && index < ImageCount() ? items_[size_t(index)].FileName : std::string();
}

int TPxImageMView::ImageWidth(int index) const {
  return index >= 0 && index < ImageCount() ? items_[size_t(index)].Thumb.width() : 0;
}

int TPxImageMView::ImageHeight(int index) const {
  return index >= 0 && index < ImageCount() ? items_[size_t(index)].Thumb.height() : 0;
}

int TPxImageMView::ImageOriginalWidth(int index) const {
  return index >= 0 && index < ImageCount() ? items_[size_t(index)].OriginalWidth : 0;
}

int TPxImageMView::ImageOriginalHeight(int index) const {
  return index >= 0 && index < ImageCount() ? items_[size_t(index)].OriginalHeight : 0;
}

bool TPxImageMView::ImageCorrupt(int index) const {
  return index >= 0 && index < ImageCount() && items_[size_t(index)].Corrupt;
}

std::string TPxImageMView::ImageFailureReason(int index) const {
  return index >= 0 && index < ImageCount() ? items_[size_t(index)].FailureReason : std::string();
}

void TPxImageMView::RemoveImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  if (!items_[size_t(index)].CacheFile.empty()) std::remove(items_[size_t(index)].CacheFile.c_str());
  // Indexes above the removed one move down by one. With 2, 5 and 7 selected and 7 current,
  // removing 5 leaves 2 and 6 selected and 6 current. If the current image itself goes, the last
  // one still selected takes over.
  items_.erase(items_.begin() + index);
  std::vector<int> kept;
  for (int s : selected_)
    if (s != index) kept.push_back(s > index ? s - 1 : s);
  selected_ = std::move(kept);
  auto shift = [index](int& i) {
    if (i == index) i = -1;
    else if (i > index) --i;
  };
  shift(current_);
  shift(anchor_);
  if (current_ < 0 && !selected_.empty()) current_ = selected_.back();
  ReindexItems();
  UpdateScrollBars();
  ScheduleDemand();
  viewport()->update();
}

// Puts the item back into its unloaded state, keeping its Id and place. Corrupt must be cleared
// too, since Demand skips corrupt items and would not try the file again.
void TPxImageMView::UpdateImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  TItem& item = items_[size_t(index)];
  if (!item.CacheFile.empty()) std::remove(item.CacheFile.c_str());
  item.CacheFile.clear();
  item.Thumb = QImage();
  item.Corrupt = false;
  item.FailureReason.clear();
  item.OriginalWidth = item.OriginalHeight = 0;
  ScheduleDemand();
  viewport()->update();
}

void TPxImageMView::ReindexItems() {
  index_of_.clear();
  for (size_t i = 0; i < items_.size(); ++i) index_of_[items_[i].Id] = int(i);
}

// --- Selection ----------------------------------------------------------------------------

bool TPxImageMView::IsSelected(int index) const {
  return std::find(selected_.begin(), selected_.end(), index) != selected_.end();
}

// An index out of range counts as -1 and empties the selection; ShowImage then does nothing.
void TPxImageMView::SetSelectedImage(int index) {
  SelectOnly(index >= 0 && index < ImageCount() ? index : -1);
  ShowImage(current_);
}

void TPxImageMView::SelectImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  if (!IsSelected(index)) selected_.push_back(index);
  current_ = index;
  if (anchor_ < 0) anchor_ = index;
  viewport()->update();
}

void TPxImageMView::SelectAll() {
  std::vector<int> all;
  all.reserve(items_.size());
  // What was selected keeps its order at the front: 5, 2 out of six images becomes 5, 2, 0, 1, 3,
  // 4. selected_ stays intact until the end because IsSelected reads it.
  for (int s : selected_) all.push_back(s);
  for (int i = 0; i < ImageCount(); ++i)
    if (!IsSelected(i)) all.push_back(i);
  selected_ = std::move(all);
  if (current_ < 0 && !selected_.empty()) current_ = selected_.front();
  viewport()->update();
}

void TPxImageMView::Deselect(int index) {
  selected_.erase(std::remove(selected_.begin(), selected_.end(), index), selected_.end());
  if (current_ == index) current_ = selected_.empty() ? -1 : selected_.back();
  viewport()->update();
}

void TPxImageMView::DeselectAll() {
  selected_.clear();
  current_ = -1;
  viewport()->update();
}

void TPxImageMView::SelectOnly(int index) {
  selected_.clear();
  if (index >= 0) selected_.push_back(index);
  current_ = anchor_ = index;
  viewport()->update();
}

// Both ends must be valid indexes. The range runs in the direction of the selection, so 7 to 4
// gives 7, 6, 5, 4 with 4 current. anchor_ is left alone, which lets the next Shift step grow or
// shrink the range from the same start.
void TPxImageMView::SelectRange(int from, int to) {
  selected_.clear();
  const int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    selected_.push_back(i);
    if (i == to) break;
  }
  current_ = to;
  viewport()->update();
}

// The region is in viewport coordinates and is tested against thumbnails in view. ThumbRect leaves
// out the borders, so a region that lies wholly in a gap hits nothing.
void TPxImageMView::SelectRegion(const QRect& region, bool add) {
  std::vector<int> hit;
  int first, last;
  VisibleRange(first, last);
  for (int i = first; i <= last; ++i)
    if (ThumbRect(i).intersects(region)) hit.push_back(i);
  // Always one image stays selected: a region over nothing changes nothing.
  if (hit.empty()) return;
  if (!add) selected_.clear();
  for (int i : hit)
    if (!IsSelected(i)) selected_.push_back(i);
  current_ = hit.back();
  if (anchor_ < 0 || !add) anchor_ = hit.front();
  viewport()->update();
}

void TPxImageMView::ReportSelection() {
  if (select_batch_ == 0 && OnSelectionChange) OnSelectionChange();
}

// --- Geometry -----------------------------------------------------------------------------

void TPxImageMView::SetThumbSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == thumb_width_ && height == thumb_height_) return;
  thumb_width_ = width;
  thumb_height_ = height;
  // Pictures fitted to the old box are of no use any more.
  if (loader_) loader_->DropWaiting();
  for (TItem& item : items_) {
    if (!item.CacheFile.empty()) std::remove(item.CacheFile.c_str());
    item.CacheFile.clear();
    // A corrupt item keeps its card: Demand does not ask for it again, so an emptied one would
    // stay blank.
    if (!item.Corrupt) item.Thumb = QImage();
  }
  disk_order_.clear();
  UpdateScrollBars();
  ScheduleDemand();
  viewport()->update();
}

void TPxImageMView::SetHorizBorder(int border) {
  horiz_border_ = std::max(0, border);
  UpdateScrollBars();
  viewport()->update();
}

void TPxImageMView::SetVertBorder(int border) {
  vert_border_ = std::max(0, border);
  UpdateScrollBars();
  viewport()->update();
}

void TPxImageMView::SetGridWidth(int columns) {
  columns_ = std::max(1, columns);
  UpdateScrollBars();
  ScheduleDemand();
  viewport()->update();
}

// Rounds up so that a part-filled last row counts: 10 images in 4 columns make (10 + 3) / 4 = 3
// rows.
int TPxImageMView::RowCount() const { return (ImageCount() + columns_ - 1) / columns_; }

int TPxImageMView::ImageX(int index) const { return (index % columns_) * ColumnPitch() + horiz_border_; }

// With the default sizes a row is 200 + 2 * 6 = 212 high and a column 208 wide, so image 6 of a
// 4-column grid sits at x = 2 * 208 + 4 = 420, y = 212 + 6 = 218.
int TPxImageMView::ImageY(int index) const { return (index / columns_) * RowPitch() + vert_border_; }

int TPxImageMView::ViewY() const { return verticalScrollBar()->value(); }

QRect TPxImageMView::ThumbRect(int index) const {
  return QRect(ImageX(index) - ViewX(), ImageY(index) - ViewY(), thumb_width_, thumb_height_);
}

int TPxImageMView::ImageAtPos(int x, int y) const {
  // Integer division rounds towards zero, so without this test a point just left of the view would
  // count as column 0.
  if (x < 0 || y < 0) return -1;
  // The borders belong to the cell here, so a point in the gap beside a thumbnail still finds it.
  // The column test below keeps a point right of the grid from running on into the next row.
  const int column = x / ColumnPitch();
  const int row = (y + ViewY()) / RowPitch();
  if (column >= columns_) return -1;
  const int index = row * columns_ + column;
  return index < ImageCount() ? index : -1;
}

// Gives whole rows, including those partly in view. Scrolled to 300 in a viewport 600 high, with
// rows of 212 and 4 columns, rows 1 to 4 show: first = 4, last = 19 at most. An empty grid gives 0
// and -1, so loops from first to last do not run.
void TPxImageMView::VisibleRange(int& first, int& last) const {
  const int top_row = ViewY() / RowPitch();
  const int bottom_row = (ViewY() + std::max(0, viewport()->height() - 1)) / RowPitch();
  first = std::min(top_row * columns_, ImageCount());
  last = std::min((bottom_row + 1) * columns_, ImageCount()) - 1;
}

// Scrolls no further than needed. In a viewport 600 high at offset 0, image 9 of 4 columns spans
// 424 to 636, so the offset becomes 36.
void TPxImageMView::ShowImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  const int top = (index / columns_) * RowPitch();
  const int bottom = top + RowPitch();
  if (top < ViewY()) verticalScrollBar()->setValue(top);
  else if (bottom > ViewY() + viewport()->height()) verticalScrollBar()->setValue(bottom - viewport()->height());
}

void TPxImageMView::UpdateScrollBars() {
  QScrollBar* bar = verticalScrollBar();
  // When the rows fit, the range is 0 to 0. Narrowing the range can also pull the scroll value
  // back, which arrives at scrollContentsBy like any other scroll.
  bar->setRange(0, std::max(0, RowCount() * RowPitch() - viewport()->height()));
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, RowPitch() / 4));
}

// --- Loading and cache --------------------------------------------------------------------

void TPxImageMView::RestartLoader() {
  // The threads start with the first picture wanted: the program changes the format list at
  // start-up, after the grid is made and before it lists any folder.
  const bool running = loader_ != nullptr;
  // The old loader goes before the new one is made. Its waiting jobs need no carrying over,
  // because Demand builds its list afresh from the items that still lack a picture.
  loader_.reset();
  if (!running) return;
  StartLoader();
  ScheduleDemand();
}

void TPxImageMView::StartLoader() {
  loader_ = std::make_unique<TThumbnailLoader>(thread_count_, [this](const TThumbnailJob& job, TThumbnailImage image) {
    // Items may have gone meanwhile; the grid looks its item up again when the result comes.
    ++pending_deliveries_;
    // The queued call moves the result to the grid's own thread, so items_ is touched there alone
    // and needs no lock. The counter goes up before the call is posted, so Loading() covers
    // results still waiting in the event queue; it is atomic because both sides change it.
    QMetaObject::invokeMethod(
        this, [this, id = job.Id, cache = job.CacheFileToWrite, image = std::move(image)]() mutable {
          --pending_deliveries_;
          Deliver(id, cache, std::move(image));
        },
        Qt::QueuedConnection);
  });
}

void TPxImageMView::SetThreadPoolSize(int threads) {
  threads = std::max(1, threads);
  if (threads == thread_count_) return;
  thread_count_ = threads;
  RestartLoader();
}

void TPxImageMView::SetCacheSize(int images) {
  cache_size_ = std::max(0, images);
  TrimDiskCache();
}

void TPxImageMView::SetKeptInvisible(int images) {
  kept_invisible_ = std::max(0, images);
  ScheduleDemand();
}

void TPxImageMView::SetSaveToDisk(bool on) {
  save_to_disk_ = on;
  if (on && !disk_cache_) {
    disk_cache_ = std::make_unique<TThumbnailDiskCache>();
    // Without a usable cache folder the option stays on but JobFor writes no copies, as it tests
    // disk_cache_ as well.
    if (!disk_cache_->IsValid()) disk_cache_.reset();
  }
  if (!on && disk_cache_) {
    // The items forget their copies before the cache goes, so that no later job is told to read
    // one.
    for (TItem& item : items_) item.CacheFile.clear();
    disk_order_.clear();
    disk_cache_.reset();
  }
}

int TPxImageMView::ThumbnailsInMemory() const {
  return int(std::count_if(items_.begin(), items_.end(),
                           [](const TItem& item) { return !item.Thumb.isNull() && !item.Corrupt; }));
}

// Covers the three stages of a load: a Demand not yet run, work in the loader, and results posted
// but not delivered.
bool TPxImageMView::Loading() const {
  return demand_timer_.isActive() || pending_deliveries_ > 0 || (loader_ && loader_->Busy());
}

TThumbnailJob TPxImageMView::JobFor(const TItem& item) const {
  TThumbnailJob job;
  job.Id = item.Id;
  job.FileName = item.FileName;
  job.Recipe = recipe_;
  // The frame is taken off both sides, so a 200 wide cell leaves a box of 196; the maximum keeps a
  // tiny cell from giving a box of zero or less.
  job.Recipe.BoxWidth = std::max(1, thumb_width_ - 2 * kFrameWidth);
  job.Recipe.BoxHeight = std::max(1, thumb_height_ - 2 * kFrameWidth);
  job.CacheFileToRead = item.CacheFile;
  // A job either reads the copy the item has or writes a first one, named after the Id: item 7
  // gets 7.thm.
  if (save_to_disk_ && disk_cache_ && item.CacheFile.empty() && cache_size_ > 0)
    job.CacheFileToWrite = disk_cache_->FilePath(QString::number(item.Id) + ".thm").toStdString();
  return job;
}

void TPxImageMView::ScheduleDemand() {
  if (!demand_timer_.isActive()) demand_timer_.start();
}

void TPxImageMView::Demand() {
  if (items_.empty()) return;
  if (!loader_) StartLoader();
  int first, last;
  VisibleRange(first, last);
  std::vector<TThumbnailJob> jobs;
  auto want = [&](int i) {
    const TItem& item = items_[size_t(i)];
    if (item.Thumb.isNull() && !item.Corrupt) jobs.push_back(JobFor(item));
  };
  // What is in view first, top to bottom; then a little ahead of it and behind it, as far
  // as the memory the cache allows for pictures out of view.
  for (int i = first; i <= last; ++i) want(i);
  // Neither direction asks for more than kept_invisible_ pictures. With one row of 4 ahead and
  // images 4 to 19 in view, 20 to 23 are wanted next, then 3 and 2.
  const int ahead = std::min(look_ahead_rows_ * columns_, kept_invisible_);
  for (int i = last + 1; i <= std::min(last + ahead, ImageCount() - 1); ++i) want(i);
  for (int i = first - 1; i >= std::max(0, first - ahead / 2); --i) want(i);
  loader_->Demand(std::move(jobs));
  ForgetInvisible();
}

void TPxImageMView::ForgetInvisible() {
  int first, last;
  VisibleRange(first, last);
  // Pictures out of view, the farthest from the view first.
  std::vector<int> out_of_view;
  for (int i = 0; i < ImageCount(); ++i) {
    const TItem& item = items_[size_t(i)];
    // Corrupt cards are neither counted nor dropped, since they would not be loaded again.
    if ((i < first || i > last) && !item.Thumb.isNull() && !item.Corrupt) out_of_view.push_back(i);
  }
  if (int(out_of_view.size()) <= kept_invisible_) return;
  auto distance = [&](int i) { return i < first ? first - i : i - last; };
  std::sort(out_of_view.begin(), out_of_view.end(), [&](int a, int b) { return distance(a) > distance(b); });
  // With 30 pictures out of view and 25 allowed, the 5 farthest lose theirs. Their items stay, and
  // Demand asks for them again when the view comes near.
  const size_t excess = out_of_view.size() - size_t(kept_invisible_);
  for (size_t k = 0; k < excess; ++k) items_[size_t(out_of_view[k])].Thumb = QImage();
}

void TPxImageMView::TrimDiskCache() {
  while (int(disk_order_.size()) > cache_size_) {
    std::remove(disk_order_.front().c_str());
    disk_order_.pop_front();
  }
}

// Takes a result on the grid's thread. If its item has been removed meanwhile, the disk copy just
// written is deleted, as nothing else would know its name.
void TPxImageMView::Deliver(uint64_t id, const std::string& cache_file, TThumbnailImage image) {
  const auto found = index_of_.find(id);
  if (found == index_of_.end()) {
    if (!cache_file.empty()) std::remove(cache_file.c_str());
    return;
  }
  const int index = found->second;
  TItem& item = items_[size_t(index)];
  if (image.Failed) {
    item.Corrupt = true;
    item.FailureReason = std::move(image.FailureReason);
    item.Thumb = CorruptPicture();
  } else {
    item.Thumb = std::move(image.Image);
    item.OriginalWidth = image.OriginalWidth;
    item.OriginalHeight = image.OriginalHeight;
    // The name is empty when the job had a copy to read, so a copy is entered in disk_order_ when
    // it is first written, and the oldest ones beyond the limit then go.
    if (!cache_file.empty() && item.CacheFile != cache_file) {
      item.CacheFile = cache_file;
      disk_order_.push_back(cache_file);
      TrimDiskCache();
    }
  }
  int first, last;
  VisibleRange(first, last);
  if (index >= first && index <= last) viewport()->update(ThumbRect(index));
  else ForgetInvisible();
  // The hook comes last, when the item is complete and no reference into items_ is used any more,
  // so the owner may change the grid from it.
  if (OnImageLoaded) OnImageLoaded(index);
}

QImage TPxImageMView::CorruptPicture() const {
  // A dark card crossed out in red: the file is there but its picture is not.
  const int side = std::max(8, std::min(thumb_width_, thumb_height_) / 2);
  QImage picture(side, side, QImage::Format_RGB32);
  picture.fill(QColor(0x30, 0x30, 0x30));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xC0, 0x30, 0x30), std::max(2, side / 12)));
  const int m = side / 4;
  painter.drawLine(m, m, side - m, side - m);
  painter.drawLine(side - m, m, m, side - m);
  return picture;
}

// --- Painting and events ------------------------------------------------------------------

void TPxImageMView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), kBackground);
  int first, last;
  VisibleRange(first, last);
  for (int i = first; i <= last; ++i) {
    const QRect cell = ThumbRect(i);
    const TItem& item = items_[size_t(i)];
    if (!item.Thumb.isNull()) {
      // A picture smaller than the box is centred at its own size, not enlarged: one of 120 by 196
      // gets a frame of 124 by 200.
      const QSize size = item.Thumb.size().boundedTo(cell.size() - QSize(2 * kFrameWidth, 2 * kFrameWidth));
      QRect picture(QPoint(0, 0), size);
      picture.moveCenter(cell.center());
      painter.fillRect(picture.adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth), kFrame);
      painter.drawImage(picture, item.Thumb);
    }
    if (IsSelected(i)) {
      painter.setPen(QPen(kSelection, kSelectionWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      painter.setBrush(Qt::NoBrush);
      // The pen reaches one pixel to each side of its line. In a 200 wide cell the lines fall on 1
      // and 198, so the stroke covers 0 to 2 and 197 to 199 and stays inside the cell.
      painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
    if (OnImageDraw) OnImageDraw(i, painter, cell);
  }
  if (region_) {
    painter.setPen(QPen(kSelection, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(region_rect_);
  }
  // The painter is closed before the hook, so the owner's code does not run with one still open on
  // the viewport.
  painter.end();
  if (OnDrawProgress) OnDrawProgress();
}

void TPxImageMView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  // The column count stays as it was set; a taller view may bring in rows that are not loaded yet.
  ScheduleDemand();
}

void TPxImageMView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  ScheduleDemand();
}

void TPxImageMView::scrollContentsBy(int, int) {
  viewport()->update();
  ScheduleDemand();
  if (OnViewChange) OnViewChange();
}

void TPxImageMView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mouse_interact_.Contains(miSelect)) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  press_pos_ = pos;
  press_index_ = ImageAtPos(pos.x(), pos.y());
  pressed_ = true;
  region_ = false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // A press on empty space changes nothing yet, but pressed_ is already set, so moving on from
  // here draws a region.
  if (press_index_ < 0) return;
  if (mods & Qt::ShiftModifier) {
    SelectRange(anchor_ >= 0 ? anchor_ : press_index_, press_index_);
    ReportSelection();
  } else if (!(mods & Qt::ControlModifier) && !IsSelected(press_index_)) {
    // A press on an unselected thumbnail takes it at once, so that dragging moves it.
    SelectOnly(press_index_);
    ReportSelection();
  }
}

void TPxImageMView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !mouse_interact_.Contains(miSelect)) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  // A plain move that began on a thumbnail is left free for dragging the files; with Shift or Ctrl
  // it draws a region instead.
  if (press_index_ >= 0 && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) return;
  region_ = true;
  region_rect_ = QRect(press_pos_, event->position().toPoint()).normalized();
  viewport()->update();
}

void TPxImageMView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  pressed_ = false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (region_) {
    region_ = false;
    // The region replaces the selection unless Ctrl is held at the release.
    SelectRegion(region_rect_, mods & Qt::ControlModifier);
    ReportSelection();
  } else if (press_index_ >= 0 && (mods & Qt::ControlModifier)) {
    // Always one image stays selected.
    if (!IsSelected(press_index_)) SelectImage(press_index_);
    else if (selected_.size() > 1) Deselect(press_index_);
    ReportSelection();
  } else if (press_index_ >= 0 && !(mods & Qt::ShiftModifier) && selected_.size() > 1) {
    // The press left a multiple selection alone in case a drag followed; a plain click without one
    // narrows it to this image.
    SelectOnly(press_index_);
    ReportSelection();
  }
  viewport()->update();
}

void TPxImageMView::MoveCurrent(int index, bool extend) {
  // The grid must not be empty, or the upper bound would fall below the lower one; keyPressEvent
  // sees to that. With 10 images in 4 columns, Down from 8 asks for 12 and lands on 9.
  index = std::clamp(index, 0, ImageCount() - 1);
  if (extend && anchor_ >= 0) SelectRange(anchor_, index);
  else SelectOnly(index);
  ShowImage(index);
  ReportSelection();
}

void TPxImageMView::keyPressEvent(QKeyEvent* event) {
  if (ImageCount() == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const int at = current_ < 0 ? 0 : current_;
  // A page is the number of whole rows that fit, at least one: 600 / 212 = 2 rows, or 8 images in
  // 4 columns.
  const int page = std::max(1, viewport()->height() / RowPitch()) * columns_;
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Left: MoveCurrent(at - 1, extend); break;
    case Qt::Key_Right: MoveCurrent(at + 1, extend); break;
    case Qt::Key_Up: MoveCurrent(at - columns_, extend); break;
    case Qt::Key_Down: MoveCurrent(at + columns_, extend); break;
    case Qt::Key_PageUp: MoveCurrent(at - page, extend); break;
    case Qt::Key_PageDown: MoveCurrent(at + page, extend); break;
    case Qt::Key_Home: MoveCurrent(0, extend); break;
    case Qt::Key_End: MoveCurrent(ImageCount() - 1, extend); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

Qt::DropAction TPxImageMView::StartDrag() {
  // The press ends here, so a release that still arrives after the drag does not narrow the
  // selection.
  pressed_ = false;
  region_ = false;
  if (selected_.empty()) return Qt::IgnoreAction;
  QStringList files;
  for (int i : selected_) files << QString::fromStdString(ImageFileName(i));
  auto* mime = new QMimeData;
  // TFolderTree::dropEvent splits this list at the same line breaks, so the two must change
  // together.
  mime->setData(kThumbnailsMimeType, files.join('\n').toUtf8());
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  if (current_ >= 0 && !items_[size_t(current_)].Thumb.isNull())
    drag->setPixmap(QPixmap::fromImage(items_[size_t(current_)].Thumb.scaled(64, 64, Qt::KeepAspectRatio)));
  return drag->exec(Qt::MoveAction);
}
