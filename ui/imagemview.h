// The thumbnail grid: the images of one folder as a grid of thumbnails, loaded on demand by
// a pool of loader threads (the visible ones first), kept in a bounded cache in memory or
// on disk, with multi-selection and the hooks its owner needs for drawing over thumbnails,
// hover buttons and dragging.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "ui/mouse_interact.h"
#include "ui/thumbnailload.h"

class TThumbnailDiskCache;
class TThumbnailLoader;
struct TThumbnailJob;


// The drag format of thumbnails: their file paths, one a line.
inline constexpr const char* kThumbnailsMimeType = "application/x-brackwater-thumbnails";

class TPxImageMView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TPxImageMView(QWidget* parent = nullptr);
  ~TPxImageMView() override;

  // --- Contents -----------------------------------------------------------------------------
  // Lists the folder's files that a registered reader takes by extension (no content tests,
  // no media), sorted by name, replacing what was shown; their pictures load on demand.
  void FillFromDirectory(const std::string& folder);
  // Appends one file of any folder (a selection shown as a strip); its picture loads on demand.
  void AppendFile(const std::string& path);
  void Clear();
  int ImageCount() const { return int(items_.size()); }
  std::string ImageFileName(int index) const;
  // The thumbnail's own size: 0 x 0 until its picture has loaded.
  int ImageWidth(int index) const;
  int ImageHeight(int index) const;
  // The whole image's size, upright; 0 until loaded.
  int ImageOriginalWidth(int index) const;
  int ImageOriginalHeight(int index) const;
  // The file could not be read; its thumbnail says so.
  bool ImageCorrupt(int index) const;
  // Why, as the reader gave it; empty for a picture that loaded.
  std::string ImageFailureReason(int index) const;
  void RemoveImage(int index);
  // Reads the file again (after it was changed on disk).
  void UpdateImage(int index);

  // --- Selection ----------------------------------------------------------------------------
  // The current image (the last one selected), -1 for none.
  int SelectedImage() const { return current_; }
  // Selects only this image (none for -1) and keeps it in view.
  void SetSelectedImage(int index);
  // The selected images in the order they were selected.
  const std::vector<int>& MultiSelectedImages() const { return selected_; }
  bool IsSelected(int index) const;
  // Adds an image to the selection.
  void SelectImage(int index);
  void SelectAll();
  void Deselect(int index);
  void DeselectAll();
  // Programmatic selection changes between these report nothing; the owner runs its own
  // follow-up once.
  void BeginSelectImages() { ++select_batch_; }
  void EndSelectImages() { --select_batch_; }

  // --- Geometry -----------------------------------------------------------------------------
  int ThumbWidth() const { return thumb_width_; }
  int ThumbHeight() const { return thumb_height_; }
  void SetThumbSize(int width, int height);
  int HorizBorder() const { return horiz_border_; }
  void SetHorizBorder(int border);
  int VertBorder() const { return vert_border_; }
  void SetVertBorder(int border);
  // Thumbnails a row; at least 1.
  int GridWidth() const { return columns_; }
  void SetGridWidth(int columns);
  // A thumbnail's top-left corner in grid coordinates, and the view's scroll offset.
  int ImageX(int index) const;
  int ImageY(int index) const;
  int ViewX() const { return 0; }
  int ViewY() const;
  // The thumbnail under a point of the viewport, -1 for none.
  int ImageAtPos(int x, int y) const;
  // Scrolls so that the image is whole in view.
  void ShowImage(int index);

  // --- Loading and cache --------------------------------------------------------------------
  void SetThreadPoolSize(int threads);
  int ThreadPoolSize() const { return thread_count_; }
  // The cache holds this many thumbnails; KeptInvisible of them stay in memory while out of
  // view, and with SaveToDisk the rest wait on disk instead of being decoded again.
  void SetCacheSize(int images);
  int CacheSize() const { return cache_size_; }
  void SetKeptInvisible(int images);
  int KeptInvisible() const { return kept_invisible_; }
  void SetSaveToDisk(bool on);
  bool SaveToDisk() const { return save_to_disk_; }
  void SetUseExifThumbnail(bool on) { recipe_.UseExifThumbnail = on; }
  void SetEnableAdjustOrientation(bool on) { recipe_.EnableAdjustOrientation = on; }
  // Thumbnails whose pictures are held in memory now.
  int ThumbnailsInMemory() const;
  // True while pictures are being loaded.
  bool Loading() const;
  // How many thumbnails ahead of and behind the view are loaded once the view is done.
  void SetLookAheadRows(int rows) { look_ahead_rows_ = rows; }

  // --- Interaction --------------------------------------------------------------------------
  TMouseInteract MouseInteract() const { return mouse_interact_; }
  void SetMouseInteract(TMouseInteract interact) { mouse_interact_ = interact; }
  // Drags the selected files; returns when the drop is over.
  Qt::DropAction StartDrag();

  // --- Events -------------------------------------------------------------------------------
  // After a thumbnail was drawn: the owner may draw over it (its frame's rectangle).
  std::function<void(int index, QPainter& painter, const QRect& rect)> OnImageDraw;
  // After every repaint.
  std::function<void()> OnDrawProgress;
  // The user changed the selection (mouse or keys).
  std::function<void()> OnSelectionChange;
  // The view scrolled.
  std::function<void()> OnViewChange;
  // A thumbnail's picture arrived (or its file turned out unreadable).
  std::function<void(int index)> OnImageLoaded;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct TItem {
    uint64_t Id = 0;
    std::string FileName;
    QImage Thumb;
    int OriginalWidth = 0;
    int OriginalHeight = 0;
    bool Corrupt = false;
    std::string FailureReason;
    std::string CacheFile;  // a disk copy of Thumb, "" for none
  };

  int RowPitch() const { return thumb_height_ + 2 * vert_border_; }
  int ColumnPitch() const { return thumb_width_ + 2 * horiz_border_; }
  int RowCount() const;
  QRect ThumbRect(int index) const;  // in viewport coordinates
  void VisibleRange(int& first, int& last) const;
  void UpdateScrollBars();
  void ScheduleDemand();
  void Demand();
  TThumbnailJob JobFor(const TItem& item) const;
  void Deliver(uint64_t id, const std::string& cache_file, TThumbnailImage image);
  void ForgetInvisible();
  void TrimDiskCache();
  void RestartLoader();
  void StartLoader();
  void ReindexItems();
  QImage CorruptPicture() const;
  void SelectOnly(int index);
  void SelectRange(int from, int to);
  void SelectRegion(const QRect& region, bool add);
  void ReportSelection();
  void MoveCurrent(int index, bool extend);

  std::vector<TItem> items_;
  std::unordered_map<uint64_t, int> index_of_;
  uint64_t next_id_ = 1;
  std::vector<int> selected_;
  int current_ = -1;
  int anchor_ = -1;
  int select_batch_ = 0;

  int thumb_width_ = 200;
  int thumb_height_ = 200;
  int horiz_border_ = 4;
  int vert_border_ = 6;
  int columns_ = 1;

  int thread_count_ = 1;
  int cache_size_ = 50;
  int kept_invisible_ = 25;
  bool save_to_disk_ = false;
  int look_ahead_rows_ = 1;
  TThumbnailRecipe recipe_;
  std::unique_ptr<TThumbnailLoader> loader_;
  std::unique_ptr<TThumbnailDiskCache> disk_cache_;
  std::list<uint64_t> memory_order_;  // loaded items out of view, the oldest first
  std::list<std::string> disk_order_;  // disk copies, the oldest first
  QTimer demand_timer_;
  std::atomic<int> pending_deliveries_{0};

  TMouseInteract mouse_interact_{miScroll, miSelect};
  QPoint press_pos_;
  int press_index_ = -1;
  bool pressed_ = false;
  bool region_ = false;
  QRect region_rect_;
};
