/*
 * The sending half blocks: it encodes the text, connects, writes header and payload in one piece
 * and returns once the reply is in. The receiving half is driven by signals: Accept ties each new
 * connection to ReadFrom, which gathers bytes in a property of that socket until the announced
 * size is there, replies, and then gives the decoded text to OnMessage. Both halves build the path
 * with HandOverSocketPath, so they must agree on channel name and runtime folder. Set OnMessage
 * before Listen, since a text that arrives without it is acknowledged and dropped.
 */
#include "platform/os/handover.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QThread>
#include <QLocalSocket>
#include <QVariant>
#include <QtEndian>

#include "platform/os/runtimefolder.h"

namespace {

// Two uint32 fields: the first is sent as 0 and not looked at on receipt, the second, at offset 4,
// is the payload size.
constexpr int kHeaderBytes = 8;
constexpr int kReplyBytes = 4;
// How often a patient sender looks again for a channel nobody listens on yet.
constexpr int kRetryMs = 100;

QByteArray Uint32LE(uint32_t v) {
  QByteArray bytes(4, '\0');
  qToLittleEndian<quint32>(v, bytes.data());
  return bytes;
}

uint32_t ReadUint32LE(const QByteArray& bytes, int offset) {
  return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Bytes collected from one sender until its message is complete.
const char* kBufferProperty = "handoverBuffer";

}  // namespace

std::string HandOverSocketPath(const std::string& channel_name) {
  return RuntimeFolder() + "/" + channel_name;
}

std::u16string DecodeHandOverText(const QByteArray& payload) {
  std::u16string text;
  // The division drops an odd last byte: 5 bytes make 2 units, so the reads at 2 * i stay inside
  // the payload.
  const qsizetype units = payload.size() / 2;
  text.reserve(size_t(units));
  for (qsizetype i = 0; i < units; ++i) {
    const char16_t unit = qFromLittleEndian<quint16>(payload.constData() + 2 * i);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

QByteArray EncodeHandOverText(const std::u16string& text) {
  QByteArray payload;
  // One unit more than the text, for the zero: "ab" takes 6 bytes, an empty text 2.
  payload.resize(qsizetype(text.size() + 1) * 2);
  for (size_t i = 0; i < text.size(); ++i)
    qToLittleEndian<quint16>(text[i], payload.data() + 2 * i);
  qToLittleEndian<quint16>(0, payload.data() + 2 * text.size());
  return payload;
}

bool SendHandOver(const std::string& channel_name, const std::u16string& text, int timeout_ms) {
  const QByteArray payload = EncodeHandOverText(text);
  if (uint32_t(payload.size()) > kMaxHandOverBytes) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(HandOverSocketPath(channel_name)));
  if (!socket.waitForConnected(timeout_ms)) return false;
  socket.write(Uint32LE(0) + Uint32LE(uint32_t(payload.size())) + payload);
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  // The reply may come in pieces, and its value is not looked at. Each wait gets the full
  // timeout_ms anew, so the call as a whole can last longer.
  while (socket.bytesAvailable() < kReplyBytes) {
    if (!socket.waitForReadyRead(timeout_ms)) return false;
  }
  socket.disconnectFromServer();
  return true;
}

bool SendHandOverPatiently(const std::string& channel_name, const std::u16string& text, int patience_ms) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (SendHandOver(channel_name, text, patience_ms)) return true;
    // Checked only after an attempt, so at least one is made; any kind of failure leads to
    // another.
    if (waited.elapsed() >= patience_ms) return false;
    QThread::msleep(kRetryMs);
  }
}

THandOverServer::THandOverServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &THandOverServer::Accept);
}

THandOverServer::~THandOverServer() { Close(); }

bool THandOverServer::Listen(const std::string& channel_name) {
  const QString path = QString::fromStdString(HandOverSocketPath(channel_name));
  // A socket file left behind would make listen fail because the address is in use.
  QLocalServer::removeServer(path);
  return server_->listen(path);
}

void THandOverServer::Close() {
  if (server_->isListening()) server_->close();
}

void THandOverServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that came before readyRead was connected may raise no further signal, so they are
    // fetched here.
    if (socket->bytesAvailable() > 0) ReadFrom(socket);
  }
}

void THandOverServer::ReadFrom(QLocalSocket* socket) {
  QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
  if (buffer.size() >= kHeaderBytes) {
    const uint32_t size = ReadUint32LE(buffer, 4);
    if (size > kMaxHandOverBytes) {
      socket->abort();
      return;
    }
    // With a size of 10 the message is complete at 18 bytes; fewer are kept for the next
    // readyRead.
    if (buffer.size() >= kHeaderBytes + qsizetype(size)) {
      // Answer first: the sender waits for this and must not wait for our handling.
      socket->setProperty(kBufferProperty, QByteArray());
      socket->write(Uint32LE(0));
      socket->flush();
      socket->disconnectFromServer();
      const std::u16string text = DecodeHandOverText(buffer.mid(kHeaderBytes, size));
      if (OnMessage) OnMessage(text);
      return;
    }
  }
  socket->setProperty(kBufferProperty, buffer);
}
