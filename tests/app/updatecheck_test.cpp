/*
 * Runs the update check against a local HTTP server and asserts which page it picks, which
 * requests it sends and what the update window ends up showing. The environment variable named by
 * kUpdateServerVariable steers it: the fixture points it at its own server before each test, and
 * single tests redirect or unset it. Some tests call DecideUpdatePage directly, with the options
 * object carrying the first-start flag between calls. The window tests start a TCheckUpdates or
 * call LoadUpdate, then pump the event loop until the browser panel is visible. Those that start a
 * TCheckUpdates install the sync dispatcher and set the UpdateForm global first.
 */
#include "app/updatecheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "app/checkupdates.h"
#include "app/options.h"
#include "app/updateform.h"
#include "app/updateserver.h"
#include "platform/os/qtdispatcher.h"
#include "tests/app/config_folder.h"
#include "tests/platform/os/local_http_server.h"

namespace {

class UpdateCheckTest : public ::testing::Test {
 protected:
  // The server member is constructed before SetUp runs, so its address is already known here. The
  // final 1 overwrites a value inherited from the caller's environment.
  void SetUp() override { setenv(kUpdateServerVariable, server_.BaseUrl().c_str(), 1); }
  void TearDown() override { unsetenv(kUpdateServerVariable); }
  std::string Page(const char* page) const { return server_.BaseUrl() + page; }

  bwtest::ConfigFolder config_;
  bwtest::LocalHttpServer server_;
};

TEST_F(UpdateCheckTest, TheServersVersionDecidesThePage) {
  // The program counts as 2015.0705 and only a greater number leads to the full update page:
  // 2015.0706 does, 2015.0705 and 2015.0704 do not. Surrounding white space and a decimal comma
  // are accepted. Text that is no number, an empty body and an error status all mean no update,
  // even when the error's body reads 2099.
  const struct {
    int status;
    const char* body;
    const char* location;
    const char* page;
  } cases[] = {
      {200, "2016.0101", "", kFullUpdatePage},
      {200, "2015.0705", "", kNoUpdatesPage},  // the same version
      {200, "2015.0704", "", kNoUpdatesPage},
      {200, " \t2015.0706\r\n", "", kFullUpdatePage},
      {200, "2015,0706\n", "", kFullUpdatePage},
      {200, "new version", "", kNoUpdatesPage},
      {200, "", "", kNoUpdatesPage},
      {404, "2099", "", kNoUpdatesPage},
      {500, "2099", "", kNoUpdatesPage},
      {302, "", "/current/version.txt", kFullUpdatePage},  // followed to 2099.5
  };
  // Target of the 302 case. That case has an empty body of its own, so it can reach the full
  // update page only by following the redirect to this answer.
  server_.Route("/current/version.txt", {200, "2099.5", ""});
  TOptions* options = TOptions::GetOptions();
  // With the flag still set, each decision would also request the counter page, which has no route
  // here.
  options->SetFirstStart(false);
  for (const auto& c : cases) {
    // Relies on a later route for the same path replacing the answer of the previous case.
    server_.Route(kVersionInfoPage, {c.status, c.body, c.location});
    EXPECT_EQ(DecideUpdatePage(*options), Page(c.page)) << c.status << " " << c.body;
  }
}

TEST_F(UpdateCheckTest, TheFirstStartIsCountedUntilTheServerTakesIt) {
  server_.Route(kVersionInfoPage, {200, "2015.0705", ""});
  TOptions* options = TOptions::GetOptions();
  // The rest means something only if a new settings folder starts with the flag set.
  ASSERT_TRUE(options->FirstStart());

  DecideUpdatePage(*options);  // no counter page yet: 404
  EXPECT_TRUE(options->FirstStart());
  server_.Route(kCounterPage, {200, "", ""});
  DecideUpdatePage(*options);
  EXPECT_FALSE(options->FirstStart());
  DecideUpdatePage(*options);
  // The first call asks for the counter and gets 404, the second asks again and gets 200, the
  // third skips it. Each call still asks for the version afterwards, which makes five requests in
  // this order.
  const std::vector<std::string> expected = {kCounterPage, kVersionInfoPage, kCounterPage, kVersionInfoPage,
                                             kVersionInfoPage};
  EXPECT_EQ(server_.Requests(), expected);
}

TEST_F(UpdateCheckTest, AnUnreachableServerMeansNoUpdate) {
  std::string base;
  {
    // The server lives only for this block. Its address is copied out first, and once it is
    // destroyed nothing answers there.
    bwtest::LocalHttpServer gone;
    base = gone.BaseUrl();
  }
  setenv(kUpdateServerVariable, base.c_str(), 1);
  TOptions* options = TOptions::GetOptions();
  EXPECT_EQ(DecideUpdatePage(*options), base + kNoUpdatesPage);
  // The start could not be reported, so the flag stays set for a later check.
  EXPECT_TRUE(options->FirstStart());
}

TEST_F(UpdateCheckTest, WithoutAServerNothingIsAsked) {
  unsetenv(kUpdateServerVariable);
  ASSERT_EQ(UpdateServer(), "");
  EXPECT_EQ(DecideUpdatePage(*TOptions::GetOptions()), "");
  // The fixture's server is still running, so an empty list shows that it was not contacted.
  EXPECT_TRUE(server_.Requests().empty());
}

// The first argument says whether the check is silent. Of the four combinations, only silent
// together with the no-updates page gives false.
TEST_F(UpdateCheckTest, OnlyASilentCheckWithoutNewsStaysHidden) {
  EXPECT_FALSE(ShouldShowUpdatePage(true, Page(kNoUpdatesPage)));
  EXPECT_TRUE(ShouldShowUpdatePage(true, Page(kFullUpdatePage)));
  EXPECT_TRUE(ShouldShowUpdatePage(false, Page(kNoUpdatesPage)));
  EXPECT_TRUE(ShouldShowUpdatePage(false, Page(kFullUpdatePage)));
}

TEST(VersionAnswer, ReadTheSameInEveryLocale) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"2015.0705", true, 2015.0705}, {"2015,0705", true, 2015.0705}, {"\r\n 2016.1 \n", true, 2016.1},
      {"2016", true, 2016},           {"", false, 0},                  {"v2016", false, 0},
      {"2016.1.2", false, 0},
  };
  // Copied into a string because later setlocale calls may overwrite the buffer the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // The German locale uses a decimal comma, which would make a locale-dependent parser stop at
    // the point in 2015.0705. Where that locale is not installed, the call changes nothing and the
    // pass repeats under "C".
    std::setlocale(LC_ALL, locale);
    for (const auto& c : cases) {
      double value = 0;
      EXPECT_EQ(ParseVersionAnswer(c.text, value), c.ok) << c.text << " " << locale;
      // After a failed parse the output value is left unchecked; callers should go by the returned
      // bool.
      if (c.ok) {
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
      }
    }
  }
  std::setlocale(LC_ALL, saved.c_str());
}

// The thread shows the server's page in the update window on the GUI thread.
TEST_F(UpdateCheckTest, AMenuCheckShowsThePageInTheUpdateWindow) {
  InstallQtSyncDispatcher();
  TOptions::GetOptions()->SetCheckUpdatesOnStart(false);
  TOptions::GetOptions()->SetFirstStart(false);
  server_.Route(kVersionInfoPage, {200, "2020.1", ""});
  server_.Route(kFullUpdatePage, {200, "<p>Version 2020.1 is out</p>", ""});
  TUpdateForm form;
  UpdateForm = &form;

  std::string shown_url, shown_text;
  bool search_label_hidden = false;
  QTimer watcher;
  watcher.setInterval(20);
  // A timer fires in whichever event loop is running, a modal dialog's included, so it can read
  // and close the window even while the loop below is held up inside processEvents.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!form.isVisible() || !form.BrowserPanel->isVisible()) return;
    shown_url = form.CurrentURL();
    shown_text = form.Browser->toPlainText().toStdString();
    // Read before reject(), because a label inside a hidden window counts as not visible whatever
    // its own state.
    search_label_hidden = !form.SearchLabel->isVisible();
    form.reject();
  });
  watcher.start();
  new TCheckUpdates(false);
  QElapsedTimer waited;
  waited.start();
  while (shown_url.empty() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(shown_url, Page(kFullUpdatePage));
  EXPECT_EQ(shown_text, "Version 2020.1 is out");
  EXPECT_TRUE(search_label_hidden);
  EXPECT_EQ(form.windowTitle(), "Update");
}

// A menu check that cannot reach the server, or finds no page there, ends in the update
// window saying so and why, well before the network's own patience; it does not also claim
// that no update was found, which nobody told it.
// Starts a check as the menu does and answers the text the Update window shows once its
// page is up, closing the window; empty when none shows within 20 seconds.
QString TextOfAMenuCheck(TUpdateForm& form) {
  QString shown;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Ticks do nothing until the page panel is up. If its text is empty the window is closed all
    // the same, but the loop below runs on to its limit, so the caller gets the same empty result
    // as when no window appears.
    if (!form.isVisible() || !form.BrowserPanel->isVisible()) return;
    shown = form.Browser->toPlainText();
    form.reject();
  });
  watcher.start();
  QElapsedTimer waited;
  waited.start();
  new TCheckUpdates(false);
  while (shown.isEmpty() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return shown;
}

TEST_F(UpdateCheckTest, AMenuCheckWithoutAServerSaysOnlyThatItCouldNotBeReached) {
  InstallQtSyncDispatcher();
  TOptions::GetOptions()->SetCheckUpdatesOnStart(false);
  TOptions::GetOptions()->SetFirstStart(false);
  // Listening on port 0 lets the system choose a free port. Closing the socket again leaves a port
  // number where a connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort());
  closed.close();
  const struct {
    const char* what;
    std::string server;  // "" for none configured
    QString reason;      // "" for the network's own words
  } cases[] = {
      {"no server configured", "", "no update server is set"},
      {"nobody listening", refused, ""},
      {"no pages on the server", server_.BaseUrl(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.server.empty()) unsetenv(kUpdateServerVariable);
    else setenv(kUpdateServerVariable, c.server.c_str(), 1);
    TUpdateForm form;
    UpdateForm = &form;
    const QString shown = TextOfAMenuCheck(form);
    const QString said = QString(kServerUnreachableText) + ": ";
    if (c.reason.isEmpty()) {
      EXPECT_TRUE(shown.startsWith(said)) << shown.toStdString();
      // The prefix followed by a lone full stop is one character longer than the prefix, so more
      // than that is required to count as a reason.
      EXPECT_GT(shown.size(), said.size() + 1) << "no reason given";
    } else {
      EXPECT_EQ(shown.toStdString(), (said + c.reason + ".").toStdString());
    }
    EXPECT_FALSE(shown.contains("No updates")) << shown.toStdString();
    EXPECT_FALSE(form.SearchLabel->isVisible());
    // The form dies at the end of this pass, so the global must not keep pointing at it.
    UpdateForm = nullptr;
  }
}

// A server that announces a newer version but keeps no page about it was reached all the
// same: the window tells of the newer version the check found, not of a server out of reach.
TEST_F(UpdateCheckTest, AMenuCheckFindingANewerVersionWithoutItsPageSaysThatOneIsAvailable) {
  InstallQtSyncDispatcher();
  TOptions::GetOptions()->SetCheckUpdatesOnStart(false);
  TOptions::GetOptions()->SetFirstStart(false);
  server_.Route(kVersionInfoPage, {200, "2099.1", ""});
  const struct {
    // Three ways for the page to fail after the version was read; in the last, the redirect itself
    // succeeds but its target has no route.
    const char* what;
    bwtest::HttpRoute full_update_page;
  } cases[] = {
      {"no such page", {404, "not found", ""}},
      {"a server error", {500, "broken", ""}},
      {"moved to a page that is missing", {302, "", "/gone.htm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.Route(kFullUpdatePage, c.full_update_page);
    TUpdateForm form;
    UpdateForm = &form;
    const QString shown = TextOfAMenuCheck(form);
    // The address stays the one first asked for, even in the case that redirects to /gone.htm.
    EXPECT_EQ(form.CurrentURL(), Page(kFullUpdatePage));
    EXPECT_EQ(shown.trimmed().toStdString(), kEmptyUpdatePageText);
    UpdateForm = nullptr;
  }
}

// The window never stands as an empty box: while it waits it says so, a page that shows
// nothing gives way to what the check found, and a button closes it in every state.
TEST_F(UpdateCheckTest, TheWindowShowsItsStateAndAButtonToCloseIt) {
  TOptions::GetOptions()->SetCheckUpdatesOnStart(false);
  server_.Route(kFullUpdatePage, {200, "", ""});
  // Markup holding only white space counts as showing nothing, just like the empty body above. The
  // replacement text depends on which page was asked for.
  server_.Route(kNoUpdatesPage, {200, "<html><body> \n</body></html>", ""});
  server_.Route("/news.htm", {200, "<p>Version 2020.1 is out</p>", ""});
  const struct {
    const char* page;
    QString shown;
  } cases[] = {
      {kFullUpdatePage, kEmptyUpdatePageText},
      {kNoUpdatesPage, kEmptyPageText},
      {"/news.htm", "Version 2020.1 is out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    TUpdateForm form;
    form.show();
    // Searches anew on each call, so it holds for the waiting state and the final one; a hidden or
    // disabled button does not count.
    const auto close_button = [&]() -> QPushButton* {
      for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->text() == "Close" && button->isVisible() && button->isEnabled()) return button;
      return nullptr;
    };
    EXPECT_TRUE(form.SearchLabel->isVisible());
    EXPECT_EQ(form.SearchLabel->text(), "Searching for updates...");
    EXPECT_NE(close_button(), nullptr) << "no way out while searching";
    form.LoadUpdate(Page(c.page));
    QElapsedTimer waited;
    waited.start();
    // The page arrives through the event loop, so the panel cannot appear unless events are
    // processed here.
    while (!form.BrowserPanel->isVisible() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(form.BrowserPanel->isVisible());
    EXPECT_EQ(form.Browser->toPlainText().trimmed(), c.shown);
    QPushButton* close = close_button();
    ASSERT_NE(close, nullptr) << "no way out once the page is shown";
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
  }
}

// A server that takes the connection and never answers holds the window no longer than its
// page timeout.
TEST(UpdateForm, APageThatNeverComesGivesWayToTheUnreachableServerText) {
  bwtest::ConfigFolder config;
  TOptions::GetOptions()->SetCheckUpdatesOnStart(false);
  // The connection succeeds but no reply is ever written, so the request neither fails nor
  // finishes by itself and the page timeout has to end it.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  TUpdateForm form;
  // Set before the load starts. At 300 ms it lies far below the 10 seconds waited below, which
  // leaves room for a slow machine.
  form.PageTimeoutMs = 300;
  form.show();
  form.LoadUpdate("http://127.0.0.1:" + std::to_string(silent.serverPort()) + kNoUpdatesPage);
  QElapsedTimer waited;
  waited.start();
  while (!form.BrowserPanel->isVisible() && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(form.BrowserPanel->isVisible());
  EXPECT_FALSE(form.SearchLabel->isVisible());
  const QString shown = form.Browser->toPlainText();
  EXPECT_TRUE(shown.startsWith(kServerUnreachableText)) << shown.toStdString();
  EXPECT_FALSE(shown.contains("No updates")) << shown.toStdString();
}

}  // namespace
