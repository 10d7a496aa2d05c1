// The set of watermarks being edited in the viewer: the watermarks in order, the image
// view's layers that show them above the photo (layer 0), the rows of the viewer's watermark
// list, and the wiring of the watermark options window to the selected watermark. The i-th
// watermark, the i-th list row and its glyph belong together.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/imptypes.h"
#include "batch/watermark.h"

class QComboBox;
class QListWidget;
class TPxImageView;
class TWOptionsForm;

struct TVisualWatermarksControls {
  TPxImageView* ImageView = nullptr;
  QListWidget* WatermarksList = nullptr;
  QComboBox* TemplatesBox = nullptr;
  TWOptionsForm* OptionsForm = nullptr;
  // The list rows' glyphs by watermark type: 0 text, 1 logo, 2 lines.
  QList<QIcon> LayersImageStorage;
};

class TWatermarkTemplate : public QObject {
  Q_OBJECT
 public:
  // An empty template.
  explicit TWatermarkTemplate(const TVisualWatermarksControls& Contr);
  // A template read from the file FName, whose watermarks the caller has read already (so a
  // file that does not read never costs the current template).
  TWatermarkTemplate(const TVisualWatermarksControls& Contr, const std::string& FName,
                     const TWatermarksArray& Watermarks);
  // The layers stay in the view until the next template's constructor removes them.
  ~TWatermarkTemplate() override;

  // Writes the template file FName (a full path); False when it cannot be written.
  bool SaveToFile(const std::string& FName);
  void AddWatermark(TWatermarkType WType);
  void AddWatermark(const TWatermarkOptions& Options);
  void SelectWatermark(int Index);
  void DeleteCurrentWatermark();
  void ShowOptionsForm();
  // After a photo has loaded: every watermark rendered again for its size.
  void RefreshTemplate();
  // Before a photo loads: every layer above the photo hidden.
  void BeforeRefresh();
  // Removes every layer above the photo, from the top down.
  void AssignLayers();
  void LayerNotify(int layer, TPxLayerEvent event);
  TWatermarkSize GetMainSize() const;
  std::string GetWatermarkName(int Index) const;
  // True when the watermarks differ from those of the last save (or of the creation).
  bool CheckForChanges() const;

  std::string TemplateName() const;
  int WatermarksCount() const { return int(Watermarks.size()); }
  TWatermarksArray WatermarksArray() const;
  TWatermark& Watermark(int Index) { return *Watermarks[size_t(Index)]; }
  int Selected = 0;
  std::string Name;
  std::string FileName;
  // Set while the template itself fills the options window: the controls' handlers then
  // leave the watermark alone.
  bool EditingMode = false;

 private:
  void Construct();
  void AddListEntry();
  int IndexOfLayer(int layer) const;
  // The watermarks' stored layer indexes follow their layer objects after layers went.
  void RenumberLayers();
  void BindOptionsForm();
  void TakeSaveSnapshot();
  void Repaint();
  // Runs `change` on the selected watermark unless the template is filling the window.
  template <typename F>
  void Edit(F change);

  std::vector<std::unique_ptr<TWatermark>> Watermarks;
  TVisualWatermarksControls Controls;
  TWatermarksArray WatermarksSaveArray;
};
