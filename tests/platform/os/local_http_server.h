// A small HTTP/1.0 server on 127.0.0.1 for tests, running on a thread of its own: each path
// answers with a fixed status, body and headers; every request's path is recorded.
#pragma once

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QVariant>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bwtest {

struct HttpRoute {
  int status = 200;
  std::string body;
  std::string location;  // a redirect target, sent as "Location"
};

// Tests call the public methods from their own thread while requests are served on thread_. The
// mutex guards routes_ and requests_, which both sides use; port_ needs no lock, as it is set
// before the constructor returns and does not change afterwards.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    // The anchor lives on the server thread, so the server is made and freed there.
    anchor_.moveToThread(&thread_);
    thread_.start();
    // The blocking call returns only when Start has run, so BaseUrl has its port as soon as the
    // object exists.
    QMetaObject::invokeMethod(
        &anchor_, [this] { Start(); }, Qt::BlockingQueuedConnection);
  }
  ~LocalHttpServer() {
    // This must come before quit, because it needs the running event loop. Accepted sockets are
    // children of the server and go with it.
    QMetaObject::invokeMethod(
        &anchor_, [this] { delete server_; server_ = nullptr; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void Route(const std::string& path, HttpRoute route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  struct Anchor : QObject {};

  void Start() {
    server_ = new QTcpServer;
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    server_->listen(QHostAddress::LocalHost, 0);
    port_ = server_->serverPort();
    QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
      while (QTcpSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  void Serve(QTcpSocket* socket) {
    // A request may arrive in pieces, so what has come so far is kept on the socket. After "GET /a
    // HT" nothing is answered yet; the blank line that ends the headers starts the reply.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) return;
    const QList<QByteArray> first_line = request.left(request.indexOf("\r\n")).split(' ');
    const std::string path = first_line.size() > 1 ? first_line[1].toStdString() : "/";
    // A path without a route keeps this 404. A found route is copied, so the lock is free before
    // the reply is written.
    HttpRoute route{404, "not found", ""};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(path);
      if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
    }
    std::string answer = "HTTP/1.0 " + std::to_string(route.status) + " Status\r\n";
    if (!route.location.empty()) answer += "Location: " + route.location + "\r\n";
    answer += "Content-Type: text/html\r\nContent-Length: " + std::to_string(route.body.size()) +
              "\r\nConnection: close\r\n\r\n" + route.body;
    socket->write(answer.data(), qint64(answer.size()));
    // Qt sends the bytes still waiting before it closes the connection.
    socket->disconnectFromHost();
  }

  QThread thread_;
  Anchor anchor_;
  QTcpServer* server_ = nullptr;
  quint16 port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, HttpRoute> routes_;
  std::vector<std::string> requests_;
};

}  // namespace bwtest
