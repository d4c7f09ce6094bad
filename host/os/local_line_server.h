#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <memory>

namespace qorvel::host {

// A local socket at a path only this user can reach, serving one line per connection: each
// connection's first line, its newline included, is handed on and the connection closed. One
// that sends kMaxLineBytes without a newline, or ends before one, is closed unheard.
class LocalLineServer : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLineBytes = 64;

  explicit LocalLineServer(QObject* parent = nullptr);
  ~LocalLineServer() override;

  // Fails while anything is at the path already (a live server or a dead one's file): only
  // who has the right to serve there may clear it, with removeStale().
  bool listen(const QString& path);
  // Stops serving; removes the socket file when it is still this server's.
  void close();
  bool isListening() const;
  QString errorString() const;

  // Removes a socket file left by a server that is gone.
  static void removeStale(const QString& path);

 signals:
  void lineReceived(const QByteArray& line);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Connects to the server at the path, writes the line and closes, all within timeoutMs; false
// when nobody listens there or the line could not be written in time.
bool sendLocalLine(const QString& path, QByteArrayView line, int timeoutMs);

}  // namespace qorvel::host
