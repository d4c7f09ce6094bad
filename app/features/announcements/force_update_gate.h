#pragma once

#include "core/announcements/update_check.h"
#include "platform/state/state.h"

#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QStackedLayout;

namespace qorvel {

class AppButton;

// Wraps the whole application: shows its child unchanged, or, while the installed version is
// below the minimum, a full page asking for the update in its place (the child unreachable).
// The page is built when the gate first locks; until then its accessors return null.
class ForceUpdateGate : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of child. The version check starts checkAfter from now (at once by
  // default).
  ForceUpdateGate(state::Container& container, QWidget* child, QWidget* parent = nullptr,
                  std::chrono::milliseconds checkAfter = {});

  bool locked() const { return locked_; }
  QWidget* child() const { return child_; }
  QWidget* lockPage() const { return lockPage_; }
  QLabel* messageLabel() const { return message_; }
  QLabel* notesLabel() const { return notes_; }
  AppButton* downloadButton() const { return button_; }

 signals:
  void lockedChanged(bool locked);

 protected:
  void changeEvent(QEvent*) override;

 private:
  void listen();
  void showResult(std::optional<UpdateCheckResult> result);
  void buildLockPage();
  void openDownload();
  void refreshIcons();

  state::Container& container_;
  QWidget* child_;
  QWidget* lockPage_ = nullptr;
  QLabel* lockIcon_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* notes_ = nullptr;
  AppButton* button_ = nullptr;
  QStackedLayout* stack_;
  std::optional<UpdateCheckResult> result_;
  bool locked_ = false;
  state::Subscription subscription_;
};

}  // namespace qorvel
