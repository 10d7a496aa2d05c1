// The About box: the program's name, version and release date, and links to its web site
// and licence.
#pragma once

#include <QDialog>

class QLabel;

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;

  QLabel* Image1;
  QLabel* sLabelFX1;
  QLabel* VersionLabel;
  QLabel* DescriptionLabel;
  QLabel* WebsiteLabel;
  QLabel* LicenseLabel;

  // The version line: "Version 2015.071    Release date: July 5, 2015".
  static QString VersionText();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void WebsiteLabelClick();
  void LicenseLabelClick();
};

extern TAboutForm* AboutForm;
