// The update window: shows the page the update server answered with, or what it is doing,
// and a button that closes it (the window has no border icons of its own).
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTextBrowser;
class QWidget;

class TUpdateForm : public QDialog {
  Q_OBJECT
 public:
  explicit TUpdateForm(QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // Starts fetching the page; it appears when it has arrived. A page that does not come
  // within PageTimeoutMs, or that the server refuses, gives way to a text saying that the
  // server could not be reached and why, so the window never waits on an empty page; the
  // page of a newer version gives way to the text saying that one is available.
  void LoadUpdate(const std::string& url);
  const std::string& CurrentURL() const { return current_url_; }

  QLabel* SearchLabel;
  QWidget* BrowserPanel;
  QTextBrowser* Browser;
  QPushButton* CloseButton;
  int PageTimeoutMs = 15000;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void BrowserNavigateComplete2();
  void ShowUnreachableText(const QString& reason);
  // The server's page, or, where it shows nothing, what the check found.
  void ShowPage(const QString& html);
  // Whether the page asked for is the one the check names when the server's version is newer.
  bool NewerVersionFound() const;

  QNetworkAccessManager* network_;
  QNetworkReply* pending_ = nullptr;
  std::string current_url_;
};

extern TUpdateForm* UpdateForm;

// What the window says when the server's own page cannot be had. Not that there is no
// update: a server that did not answer told nothing of that.
inline constexpr const char* kServerUnreachableText = "The update server could not be reached";
// What the window says when the server's page shows nothing: the newer version the check
// found, or only that the page is empty.
inline constexpr const char* kEmptyUpdatePageText = "A newer version of Brackwater is available.";
inline constexpr const char* kEmptyPageText = "The update server sent an empty page.";
