// The hand-over channel between two processes of one program: the sender delivers one
// UTF-16 text with its terminating zero and waits until the receiver has acknowledged it,
// so the sender may end at once afterwards. A local socket carries it:
//   request: dwData (uint32 LE, 0), cbData (uint32 LE), cbData bytes of UTF-16LE text
//   reply:   the receiver's result (uint32 LE), sent before the receiver acts on the text
#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

// Longer messages are refused: a command line never comes near it.
constexpr uint32_t kMaxHandOverBytes = 1 << 20;

// The socket path of a channel name, in the runtime folder.
std::string HandOverSocketPath(const std::string& channel_name);

// The text of a received payload: the UTF-16LE code units up to the first zero, or all the
// complete code units received when there is none. Never reads past the payload.
std::u16string DecodeHandOverText(const QByteArray& payload);
// The payload of a text: its UTF-16LE code units and a terminating zero.
QByteArray EncodeHandOverText(const std::u16string& text);

// Delivers the text and waits for the reply. Answers False when nobody listens on the
// channel or the receiver did not answer within timeout_ms.
bool SendHandOver(const std::string& channel_name, const std::u16string& text, int timeout_ms = 10000);

// Delivers the text as SendHandOver does, trying again until patience_ms have passed while
// nobody listens yet: a first instance opens its channel a moment after it took its lock, and
// a second start in that moment must not lose its text.
bool SendHandOverPatiently(const std::string& channel_name, const std::u16string& text, int patience_ms);

// The receiving side; lives on a thread with an event loop (the GUI thread).
class THandOverServer : public QObject {
  Q_OBJECT
 public:
  explicit THandOverServer(QObject* parent = nullptr);
  ~THandOverServer() override;

  // Starts listening, replacing a socket left behind by a process that died. Answers False
  // when the socket cannot be created.
  bool Listen(const std::string& channel_name);
  void Close();

  // Called on the server's thread after the sender has been answered.
  std::function<void(const std::u16string& text)> OnMessage;

 private:
  void Accept();
  void ReadFrom(QLocalSocket* socket);

  QLocalServer* server_;
};
