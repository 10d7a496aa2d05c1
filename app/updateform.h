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

  // Starts fetching the page; it appears when it has arrived. A page that does not come
  // within PageTimeoutMs, or that the server refuses, gives way to a text saying that the
  // server could not be reached and why, so the window never waits on an empty page.
  void LoadUpdate(const std::string& url);
  const std::string& CurrentURL() const { return current_url_; }

  QLabel* SearchLabel;
  QWidget* BrowserPanel;
  QTextBrowser* Browser;
  int PageTimeoutMs = 15000;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void BrowserNavigateComplete2();
  void ShowUnreachableText(const QString& reason);

  QNetworkAccessManager* network_;
  QNetworkReply* pending_ = nullptr;
  std::string current_url_;
};

extern TUpdateForm* UpdateForm;

// What the window says when the server's own page cannot be had. Not that there is no
// update: a server that did not answer told nothing of that.
inline constexpr const char* kServerUnreachableText = "The update server could not be reached";
