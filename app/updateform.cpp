/*
 * Drives a dialog that switches between a waiting label and a browser panel. Showing the window
 * puts it in the waiting state. LoadUpdate drops a request still running and starts a new one,
 * whose finished handler ends in ShowPage or ShowUnreachableText; both fill the browser and bring
 * up the panel. current_url_ keeps the address asked for, and pending_ the one reply still
 * awaited.
 */
#include "app/updateform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/checkupdates.h"
#include "app/options.h"
#include "app/updateserver.h"

TUpdateForm* UpdateForm = nullptr;

TUpdateForm::TUpdateForm(QWidget* parent) : QDialog(parent), network_(new QNetworkAccessManager(this)) {
  setObjectName("UpdateForm");
  setWindowTitle("Update");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(484, 303);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  SearchLabel = new QLabel("Searching for updates...", this);
  SearchLabel->setObjectName("SearchLabel");
  SearchLabel->setAlignment(Qt::AlignCenter);
  SearchLabel->setFrameShape(QFrame::Box);
  SearchLabel->setFixedHeight(33);
  layout->addWidget(SearchLabel);
  BrowserPanel = new QWidget(this);
  BrowserPanel->setObjectName("BrowserPanel");
  auto* panel_layout = new QVBoxLayout(BrowserPanel);
  panel_layout->setContentsMargins(0, 0, 0, 0);
  Browser = new QTextBrowser(BrowserPanel);
  Browser->setObjectName("Browser");
  Browser->setOpenExternalLinks(true);
  panel_layout->addWidget(Browser);
  layout->addWidget(BrowserPanel, 1);
  // While the page is awaited the label alone shows; the rest stays empty above the button.
  layout->addStretch(0);
  CloseButton = new QPushButton("Close", this);
  CloseButton->setObjectName("CloseButton");
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 6, 6, 6);
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);
  FormCreate();
}

// The global is cleared only while it names this window, so destroying another instance leaves it
// alone.
TUpdateForm::~TUpdateForm() {
  if (UpdateForm == this) UpdateForm = nullptr;
}

void TUpdateForm::FormCreate() {
  if (TOptions::GetOptions()->CheckUpdatesOnStart()) new TCheckUpdates(true);
}

void TUpdateForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at each show event and hides text that is already there, so a page has to be put up after
// the window is shown.
void TUpdateForm::FormShow() {
  BrowserPanel->hide();
  SearchLabel->show();
}

void TUpdateForm::LoadUpdate(const std::string& url) {
  current_url_ = url;
  // The old reply is disconnected before abort, because abort emits finished and the handler would
  // then put an error text in place of the new page. With the handler cut off, its deleteLater has
  // to be called here.
  if (pending_) {
    pending_->disconnect(this);
    pending_->abort();
    pending_->deleteLater();
    pending_ = nullptr;
  }
  Browser->clear();
  // The text is queued rather than set at once: a caller that shows the window right after this
  // call has FormShow run first, which would otherwise hide the text again.
  if (url.empty()) {
    // No server to ask: there is no page to wait for.
    QMetaObject::invokeMethod(this, [this] { ShowUnreachableText("no update server is set"); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // When the time runs out the transfer is aborted and reaches the finished handler as an error.
  request.setTransferTimeout(PageTimeoutMs);
  pending_ = network_->get(request);
  connect(pending_, &QNetworkReply::finished, this, [this, reply = pending_] {
    reply->deleteLater();
    pending_ = nullptr;
    // A reply without an HTTP status gives 0 here, which the range test below treats as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
      // The server answered the version check already: a newer version without its page
      // is news all the same, and the server was reached.
      if (NewerVersionFound()) ShowPage(QString());
      else ShowUnreachableText(reply->errorString());
      return;
    }
    ShowPage(QString::fromUtf8(reply->readAll()));
  });
}

void TUpdateForm::ShowUnreachableText(const QString& reason) {
  // The reason is escaped because setHtml would read its "<" or "&" as markup.
  Browser->setHtml(QString("<p>%1: %2.</p>").arg(kServerUnreachableText, reason.toHtmlEscaped()));
  BrowserNavigateComplete2();
}

void TUpdateForm::ShowPage(const QString& html) {
  Browser->setHtml(html);
  // The rendered text is tested, not the source, so a body of bare tags counts as empty, as does
  // the null string passed when a newer version's page failed to load.
  if (Browser->toPlainText().trimmed().isEmpty()) {
    // A blank window would look like a check that never ended.
    Browser->setHtml(QString("<p>%1</p>").arg(NewerVersionFound() ? kEmptyUpdatePageText : kEmptyPageText));
  }
  BrowserNavigateComplete2();
}

// Without a server both sides would be empty and compare equal; LoadUpdate returns early for an
// empty address, before ShowPage could ask.
bool TUpdateForm::NewerVersionFound() const { return current_url_ == UpdateUrl(kFullUpdatePage); }

void TUpdateForm::BrowserNavigateComplete2() {
  SearchLabel->hide();
  BrowserPanel->show();
}
