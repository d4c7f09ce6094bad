#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

namespace qorvel::host {

class LocalLineServer;

// One running program per user session. The first start holds a lock file and listens on a
// local server of the same name; a later start finds the lock held, asks that server to show
// the window and ends. The lock, unlike the socket file, can't outlive its process: a run that
// crashed leaves a lock that the next start takes over, and that start removes the socket left
// with it.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    First,   // this process is the one instance and serves the others' requests
    Second,  // another instance runs and was asked to show its window (answered or not)
    Failed,  // neither: the lock or the server could not be had (errorString())
  };
  static constexpr int kRequestTimeoutMs = 1000;
  static constexpr char kShowRequest[] = "show\n";

  explicit SingleInstance(QString serverName, QObject* parent = nullptr);
  ~SingleInstance() override;

  Claim claim();
  // Stops serving and gives the lock up; a later start is the first again.
  void release();
  QString serverName() const { return name_; }
  QString errorString() const { return error_; }

 signals:
  // Another start asked to see the window.
  void showRequested();

 private:
  void _askToShow();

  QString name_;
  std::unique_ptr<QLockFile> lock_;
  LocalLineServer* server_ = nullptr;
  QString error_;
};

}  // namespace qorvel::host
