#include "agent/programblock.h"

#include <QApplication>

#include "agent/agentoptions.h"
#include "agent/mainform.h"
#include "platform/core/text.h"
#include "platform/os/handover.h"
#include "platform/os/instancelock.h"

int RunBrackwaterAgent(int argc, char** argv) {
  // Another agent runs: end silently.
  if (IsAnotherInstanceRunning(kAgentMutexName)) return 0;
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Brackwater Agent");
  // The window is hidden to the tray; closing it is not the end of the agent.
  QApplication::setQuitOnLastWindowClosed(false);
  TMainForm form;
  THandOverServer channel;
  channel.OnMessage = [](const std::u16string& text) {
    if (Utf16ToUtf8(text) == "setupuninstall") QCoreApplication::quit();
  };
  channel.Listen(kAgentChannel);
  return app.exec();
}
