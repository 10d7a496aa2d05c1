#include "agent/programblock.h"

#include <QApplication>

#include "agent/agentoptions.h"
#include "agent/mainform.h"
#include "platform/os/handover.h"
#include "platform/os/instancelock.h"

namespace {

// The running agent opens its channel once its window and detection are set up, which a
// loaded machine may take a few seconds over.
constexpr int kHandOverPatienceMs = 10000;

}  // namespace

int RunBrackwaterAgent(int argc, char** argv) {
  if (IsAnotherInstanceRunning(kAgentMutexName)) {
    // Starting the agent again is how a user reaches the running one where no tray icon
    // leads to it: that one shows its window, and this one ends.
    QCoreApplication app(argc, argv);
    SendHandOverPatiently(kAgentChannel, u"", kHandOverPatienceMs);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Brackwater Agent");
  // The window is hidden to the tray; closing it is not the end of the agent.
  QApplication::setQuitOnLastWindowClosed(false);
  TMainForm form;
  THandOverServer channel;
  channel.OnMessage = [&form](const std::u16string& text) { form.GetMessage(text); };
  channel.Listen(kAgentChannel);
  return app.exec();
}
