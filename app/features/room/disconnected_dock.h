#pragma once

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qorvel {

class AppButton;

// The room dock while no session runs: the status with the reason under it, a way back to
// the preview and a button that joins again.
class DisconnectedDock : public QFrame {
  Q_OBJECT

 public:
  DisconnectedDock(std::function<void()> onJoin, std::function<void()> onBack,
                   QWidget* parent = nullptr);

  void setStatus(const QString& statusText, const std::optional<QString>& error);

  QString statusText() const;
  QString detailText() const;
  QPushButton* backButton() const { return back_; }
  AppButton* joinButton() const { return join_; }

 private:
  QLabel* status_ = nullptr;
  QLabel* detail_ = nullptr;
  QPushButton* back_ = nullptr;
  AppButton* join_ = nullptr;
};

}  // namespace qorvel
