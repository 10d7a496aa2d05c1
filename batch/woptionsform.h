// The watermark options window: the settings of the selected watermark, in one layout per
// watermark type (text, logo, lines). The window only shows values (SetOptions) and keeps its
// layout; the current template wires every editing control to the selected watermark, and
// the template manager asks its questions through the window's message boxes.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <string>

#include "app/imptypes.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class TCaptionPanel;
class TColorButton;
class TPxImageView;

// The blending operations' names in their ordinal order, as every blending box lists them.
const QStringList& BlendingNames();

class TWOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWOptionsForm(QWidget* parent = nullptr);
  ~TWOptionsForm() override;

  // Shows one watermark's values; the layout changes only with the type.
  void SetOptions(const TWatermarkOptions& Options);
  // Shows the window over the view whose watermarks it edits, for as long as that view is on
  // screen: when it leaves with its frame (the viewer goes back to the browser), the window
  // closes rather than float over a browser that has no watermark to edit.
  void ShowFor(QWidget* view);
  TWatermarkType FormType = wtText;
  bool NeedResize = true;

  // Text layout
  QWidget* TextPanel;
  QLineEdit* WTextEdit;
  QToolButton* WSymbolMenu;
  QMenu* SymbolsPopupMenu;
  QFontComboBox* WFontBox;
  QComboBox* WFSizeBox;
  QToolButton* WBoldButton;
  QToolButton* WItalicButton;
  QToolButton* WUnderlinedButton;
  QToolButton* WStrikedButton;
  TColorButton* WColorBox;
  TCaptionPanel* TextEffectsPanel;
  QSlider* WOpasityBar;
  QSlider* WBlurBar;
  QComboBox* WBlendBox;
  TCaptionPanel* ShadowPanel;
  QWidget* WSPanel;
  QToolButton* WSEnableBox;
  QSpinBox* WSOffXBox;
  QSpinBox* WSOffYBox;
  TColorButton* WSColorBox;
  QComboBox* WSBlendingBox;
  QSlider* WSOpasityBar;
  QSlider* WSBlurBar;
  // Text and logo layouts
  TCaptionPanel* PositionPanel;
  QRadioButton* PosTopLeftBox;
  QRadioButton* PosRightTopBox;
  QRadioButton* PosBottomleftBox;
  QRadioButton* PosBottomRightBox;
  QRadioButton* PosCenterBox;
  QLabel* OffXLabel;
  QSpinBox* PosOffXBox;
  QLabel* OffYLabel;
  QSpinBox* PosOffYBox;
  // Logo layout
  QWidget* LogoPanel;
  QToolButton* LLoadButton;
  QSlider* LOpasityBar;
  QComboBox* LBlendingBox;
  QSpinBox* LScaleBox;
  TPxImageView* LView;
  // Lines layout
  QWidget* LinesPanel;
  TColorButton* LiColorBox;
  QSlider* LiOpasityBar;
  QSpinBox* LiThicknessBox;
  QSpinBox* LiECXBox;
  QSpinBox* LiECYBox;
  QComboBox* LiBlendBox;
  QSpinBox* LiAngleBox;

  // The logo's picture-open dialog: the chosen file, empty when cancelled. Replaceable so
  // that the window can be driven without a user.
  std::function<QString()> LogoDialog;
  // Loads a picture file into the logo preview (format by extension).
  void ShowLogoPreview(const std::string& FileName);

  // The radio box of a zone (nullptr for none), and the zone's offset controls enabled.
  QRadioButton* ZoneBox(TWatermarkPosition zone) const;
  void EnableOffsets(bool enabled);

 private:
  void FormCreate();
  void FitHeight();
  void ShowLayout(TWatermarkType type);
  void InsertSymbol(const QString& symbol, bool in_front);
  bool eventFilter(QObject* watched, QEvent* event) override;
  QVBoxLayout* layout_;
  QPointer<QWidget> view_;
};

extern TWOptionsForm* WOptionsForm;
