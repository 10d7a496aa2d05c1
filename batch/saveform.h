// The save dialog: which photos to save, whether and how to convert and resize them, which
// watermark template to stamp and where to write. Every control writes its setting at once,
// so the dialog opens with the last values and the save threads read them from there.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "app/imptypes.h"
#include "batch/saveexisting.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TGIFFrame;
class TJPEGFrame;
class TPNGFrame;
class TTiffFrame;

// What the dialog reads from the main window's frames; empty members give nothing.
struct TSaveFormSources {
  // The entries of the viewer's templates box, "[Empty template]" first.
  std::function<QStringList()> TemplateNames;
  // Every file of the browser's thumbnail grid, in the grid's order.
  std::function<std::vector<std::string>()> GridFiles;
};

class TSaveForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveForm(QWidget* parent = nullptr);
  ~TSaveForm() override;
  // The browser's selection: saved with the watermarks of a stored template, if any. Both
  // forms answer whether a save started (False when the dialog was closed without one).
  bool ShowSaveForm(const std::vector<std::string>& SaveList);
  // The viewer's files with its adjustments and watermarks.
  bool ShowSaveForm(const std::vector<std::string>& SaveList, const TRenderOptions& ROptions, bool ShowAllFiles,
                    const TWatermarksArray& WArray);
  // Puts every control to its setting; runs on every show.
  void LoadFromOptions();
  void StartButtonClick();

  // The height of the window opened from the browser and from the viewer.
  static constexpr int kBrowserHeight = 437;
  static constexpr int kViewerHeight = 378;

  QWidget* FilesPanel;
  QRadioButton* SelectedBox;
  QRadioButton* AllPhotosBox;
  QWidget* TopPanel;
  QCheckBox* ConvertBox;
  QWidget* ConvertPanel;
  QComboBox* ImageFormatBox;
  TJPEGFrame* JPEGFrame;
  TGIFFrame* GIFFrame;
  TPNGFrame* PNGFrame;
  TTiffFrame* TiffFrame;
  QCheckBox* ResizeBox;
  QWidget* ResizePanel;
  QRadioButton* WidthBox;
  QRadioButton* HeightBox;
  QSpinBox* WidthEdit;
  QSpinBox* HeightEdit;
  QLabel* SLabel1;
  QLabel* SLabel2;
  QComboBox* SizeTypeEdit;
  QCheckBox* KRatioBox;
  QComboBox* FilterEdit;
  QCheckBox* SmallImagesBox;
  QWidget* WatermarkPanel;
  QCheckBox* WatermarkBox;
  QComboBox* TemplatesBox;
  QWidget* SavePanel;
  QRadioButton* ReplaceOriginalBox;
  QRadioButton* SaveToBox;
  QLineEdit* SaveEdit;
  QToolButton* SaveFolderButton;
  QPushButton* StartButton;

  std::vector<std::string> FilesList;
  TRenderOptions RenderOptions;
  bool HaveEffects = false;
  TWatermarksArray WatermarksArray;

  TSaveFormSources Sources;
  // The report to the user, the folder question and the question about files already where
  // the outputs go; tests answer them instead.
  std::function<void(const QString& text)> ShowMessage;
  std::function<QString(const QString& current)> ChooseFolder;
  TAskExistingOutputs AskExistingFiles;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildFilesPanel();
  QWidget* BuildTopPanel();
  QWidget* BuildWatermarkPanel();
  QWidget* BuildSavePanel();
  void ImageFormatBoxChange();
  void ConvertBoxClick();
  void ResizeBoxClick();
  void KRatioBoxClick();
  void WidthBoxClick();
  void HeightBoxClick();
  void SizeTypeEditChange();
  void ReplaceOriginalBoxClick();
  void FillTemplatesBox();
  // Shows the panels the way in, at the given window height, modally.
  bool Open(int Height);
};

extern TSaveForm* SaveForm;
