/*
 * Checks handing a text to a listening program over a local socket: the byte form of the text,
 * delivery and reply, waiting for a late listener, and refusal of a message that is too large. The
 * server lives on the test thread and works only while that thread turns the Qt event loop.
 * Senders that need its answer therefore run on a second thread, while the test thread processes
 * events until the awaited condition holds.
 */
#include "platform/os/handover.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "tests/support/test_support.h"

namespace {

// The process id keeps test runs at the same time off each other's sockets, and the word keeps the
// tests of one run apart.
std::string UniqueChannel(const char* what) { return std::string("bw_test_") + what + "_" + std::to_string(getpid()); }

// Runs the event loop until the condition holds or the deadline passes.
template <class Pred>
bool ProcessEventsUntil(Pred pred, int timeout_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred() && timer.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The condition is asked once more, so one that came true during the last turn counts even if
  // the deadline has passed.
  return pred();
}

TEST(HandOverText, DecodingStopsAtTheTerminatorOrAtTheLastCompleteUnit) {
  struct Case {
    QByteArray payload;
    std::u16string text;
  };
  // The explicit lengths matter, since a QByteArray made from a bare literal would end at its
  // first zero byte. In the second case the 8 bytes are the units a, b, zero and c, and decoding
  // stops at the zero, leaving "ab".
  const Case cases[] = {
      {EncodeHandOverText(u"C:/photos/a.jpg"), u"C:/photos/a.jpg"},
      {QByteArray("a\0b\0\0\0c\0", 8), u"ab"},
      {QByteArray("a\0b\0", 4), u"ab"},          // no terminator: only the bytes received
      {QByteArray("a\0b", 3), u"a"},             // a half code unit is dropped
      {QByteArray(), u""},
      {EncodeHandOverText(u"Kamera \u00e9\u4e2d|x"), u"Kamera \u00e9\u4e2d|x"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHandOverText(c.payload), c.text);
}

TEST(HandOverText, EncodingEndsWithAZeroUnit) {
  const QByteArray payload = EncodeHandOverText(u"ab");
  ASSERT_EQ(payload.size(), 6);  // twice the length plus two
  EXPECT_EQ(payload, QByteArray("a\0b\0\0\0", 6));
}

TEST(HandOverChannel, TheSenderIsAnsweredAndTheReceiverGetsTheText) {
  const std::string channel = UniqueChannel("deliver");
  THandOverServer server;
  std::optional<std::u16string> received;
  server.OnMessage = [&](const std::u16string& text) { received = text; };
  ASSERT_TRUE(server.Listen(channel));

  // The send waits for the server's reply, which needs the event loop of this thread, so it cannot
  // run here.
  auto sent = std::async(std::launch::async, [&] { return SendHandOver(channel, u"camera|Nikon D90 \u00fc"); });
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.has_value(); }));
  EXPECT_EQ(*received, u"camera|Nikon D90 \u00fc");
  EXPECT_TRUE(sent.get());
}

TEST(HandOverChannel, TheReplyPrecedesTheHandling) {
  const std::string channel = UniqueChannel("order");
  THandOverServer server;
  std::atomic<bool> sender_done{false};
  bool sender_done_before_handling = false;
  // The handler blocks the event loop while it waits. If the reply went out only after the handler
  // returned, the sender could not finish, the wait would run its ten seconds and the flag would
  // stay false.
  server.OnMessage = [&](const std::u16string&) {
    // The handler may run for long; the sender must already be free.
    QElapsedTimer wait;
    wait.start();
    while (!sender_done && wait.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sender_done_before_handling = sender_done;
  };
  ASSERT_TRUE(server.Listen(channel));
  auto sent = std::async(std::launch::async, [&] {
    const bool ok = SendHandOver(channel, u"setupuninstall");
    sender_done = true;
    return ok;
  });
  ProcessEventsUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_TRUE(sent.get());
  EXPECT_TRUE(sender_done_before_handling);
}

TEST(HandOverChannel, NobodyListeningFailsQuietly) {
  EXPECT_FALSE(SendHandOver(UniqueChannel("nobody"), u"drive|/media/card", 500));
}

TEST(HandOverChannel, APatientSenderReachesAChannelOpenedAfterItStartedOrGivesUpInTime) {
  const std::string channel = UniqueChannel("patient");
  THandOverServer server;
  std::optional<std::u16string> received;
  server.OnMessage = [&](const std::u16string& text) { received = text; };
  auto sent = std::async(std::launch::async, [&] { return SendHandOverPatiently(channel, u"late", 10000); });
  // Nobody listens for a while: a plain send fails, the patient one keeps trying.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_FALSE(SendHandOver(channel, u"plain", 500));
  // A timeout status means that the patient sender is still trying; a ready future would mean that
  // it gave up early.
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  ASSERT_TRUE(server.Listen(channel));
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.has_value(); }));
  EXPECT_EQ(*received, u"late");
  EXPECT_TRUE(sent.get());

  QElapsedTimer waited;
  waited.start();
  EXPECT_FALSE(SendHandOverPatiently(UniqueChannel("never"), u"x", 600));
  // The lower bound shows that the sender used its whole time, and the wide upper bound leaves
  // room for a slow machine.
  EXPECT_GE(waited.elapsed(), 600);
  EXPECT_LT(waited.elapsed(), 5000);
}

TEST(HandOverChannel, AnOversizedMessageIsRefusedUnread) {
  const std::string channel = UniqueChannel("oversized");
  THandOverServer server;
  bool received = false;
  server.OnMessage = [&](const std::u16string&) { received = true; };
  ASSERT_TRUE(server.Listen(channel));

  // The refusal is prompt: the server drops the connection as soon as it has read the
  // size, where a server merely waiting for the announced bytes would hold it open.
  std::atomic<bool> connected{false}, closed{false}, done{false};
  std::atomic<qint64> closed_after_ms{-1};
  std::thread sender([&] {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(HandOverSocketPath(channel)));
    connected = socket.waitForConnected(5000);
    if (connected) {
      QByteArray header(8, '\0');
      // The second half of the 8-byte header announces the size, low byte first. It is two bytes
      // over the limit, but only 64 bytes follow, so a server that waited for the rest would keep
      // the connection open.
      qToLittleEndian<quint32>(kMaxHandOverBytes + 2, header.data() + 4);
      QElapsedTimer timer;
      timer.start();
      socket.write(header + QByteArray(64, 'a'));
      socket.waitForBytesWritten(2000);
      // The state is asked first because the server may have closed already, and waiting on an
      // unconnected socket returns false.
      closed = socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(2000);
      closed_after_ms = timer.elapsed();
      EXPECT_EQ(socket.bytesAvailable(), 0) << "no reply to a refused message";
    }
    done = true;
  });
  // The server needs this loop to refuse the message; joining the sender straight away would stop
  // it from doing so.
  ProcessEventsUntil([&] { return done.load(); });
  sender.join();
  ASSERT_TRUE(connected);
  EXPECT_TRUE(closed);
  EXPECT_LT(closed_after_ms, 2000);
  EXPECT_FALSE(received);
}

// A Unix socket cannot be bound to a path that already exists, so Listen has to clear the old file
// away first.
TEST(HandOverChannel, AStaleSocketIsReplaced) {
  const std::string channel = UniqueChannel("stale");
  // What a process that died leaves behind.
  bwtest::WriteFileText(HandOverSocketPath(channel), "");
  THandOverServer server;
  EXPECT_TRUE(server.Listen(channel));
}

}  // namespace
