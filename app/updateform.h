// The update window: shows the page the update server answered with.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QWidget;

class TUpdateForm : public QDialog {
  Q_OBJECT
 public:
  explicit TUpdateForm(QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // Starts fetching the page; it appears when it has arrived.
  void LoadUpdate(const std::string& url);
  const std::string& CurrentURL() const { return current_url_; }

  QLabel* SearchLabel;
  QWidget* BrowserPanel;
  QTextBrowser* Browser;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void BrowserNavigateComplete2();

  QNetworkAccessManager* network_;
  QNetworkReply* pending_ = nullptr;
  std::string current_url_;
};

extern TUpdateForm* UpdateForm;
