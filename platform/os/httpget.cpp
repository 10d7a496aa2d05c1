/*
 * Turns Qt's asynchronous request into a blocking call: a local event loop runs until the reply
 * has finished, then status, body and error text are copied out before the reply is deleted.
 */
#include "platform/os/httpget.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

THttpResult HttpGet(const std::string& url, int timeout_ms) {
  THttpResult result;
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(timeout_ms);
  QEventLoop loop;
  QNetworkReply* reply = manager.get(request);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply already finished would not signal again, and the loop would never quit.
  if (!reply->isFinished()) loop.exec();
  result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.Body = reply->readAll().toStdString();
  result.Ok = reply->error() == QNetworkReply::NoError && result.Status >= 200 && result.Status < 300;
  if (!result.Ok) result.Error = reply->errorString().toStdString();
  delete reply;
  return result;
}
