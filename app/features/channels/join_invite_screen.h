/*
 * Declares the invite-link page as a QFrame whose views_ stack switches among a loading view, a
 * failure view and a preview view of the invite's community. The screen reads the state container
 * and listens to it, with authSubscription_ holding the auth listener. It loads the preview and
 * sends the join through QCoro coroutine tasks. joining_ and joinError_ are exposed so callers can
 * see a join in progress or its error.
 */
#pragma once

#include "core/models/invite_preview.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QFrame>

#include <optional>

class QBoxLayout;
class QLabel;
class QStackedWidget;

namespace qorvel {

class AppAvatar;
class AppButton;
class AppLoadingState;
class AppTextButton;

// The page an invite link opens: the invite's community, and one button that
// signs in, joins, or goes straight to the community.
class JoinInviteScreen : public QFrame {
  Q_OBJECT

 public:
  JoinInviteScreen(state::Container& container, QString inviteCode, QWidget* parent = nullptr);
  ~JoinInviteScreen() override;

  const QString& inviteCode() const { return inviteCode_; }
  // "loading", "failure" or "preview".
  QString viewShown() const;
  bool joining() const { return joining_; }
  const std::optional<QString>& joinError() const { return joinError_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildTitleBar();
  QWidget* buildFailureView();
  QWidget* buildPreviewView();
  void startPreview();
  // A coroutine, so it can suspend across awaits while the screen keeps handling events. It is
  // given a generation number of the same type as previewGeneration_.
  QCoro::Task<void> _loadPreview(quint64 generation);
  void showFailure(const QString& text);
  void showPreview(const InvitePreview& preview);
  void renderButtons();
  void applyColors();
  void fitChips();
  bool signedIn() const;
  void _join();
  QCoro::Task<void> _sendJoin();
  void _goToCommunity(const QString& communityId);
  void go(const QString& location);

  // Held by reference, so the container has to outlive the screen.
  state::Container& container_;
  state::Subscription authSubscription_;
  QString inviteCode_;
  quint64 previewGeneration_ = 0;
  std::optional<InvitePreview> preview_;
  std::optional<QString> joinError_;
  bool joining_ = false;

  QStackedWidget* views_ = nullptr;
  AppLoadingState* loadingView_ = nullptr;
  QWidget* failureView_ = nullptr;
  QLabel* failureIcon_ = nullptr;
  QLabel* failureText_ = nullptr;
  AppTextButton* failureBack_ = nullptr;
  QWidget* previewView_ = nullptr;
  AppAvatar* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* description_ = nullptr;
  QWidget* chipRow_ = nullptr;
  QBoxLayout* chipLayout_ = nullptr;
  QWidget* ownerChip_ = nullptr;
  QWidget* memberChip_ = nullptr;
  QLabel* ownerText_ = nullptr;
  QLabel* memberText_ = nullptr;
  QLabel* codeText_ = nullptr;
  QLabel* unusableText_ = nullptr;
  QLabel* joinErrorText_ = nullptr;
  AppButton* mainButton_ = nullptr;
  AppTextButton* secondButton_ = nullptr;
};

}  // namespace qorvel
