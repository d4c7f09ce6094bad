#pragma once

#include "features/room/participant_view.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qorvel {

class AdminActionGrid;
class AppAvatar;
class AppIconButton;
class StepVolumeSlider;
enum class AppIconKind;

// One moderation action of the member sheet: a glyph over a label on a bordered tile, red
// when it is dangerous; without an action it is faded and does nothing.
class AdminActionTile : public QWidget {
  Q_OBJECT

 public:
  AdminActionTile(AppIconKind icon, QString label, std::function<void()> onTap, bool danger,
                  QWidget* parent = nullptr);

  const QString& label() const { return label_; }
  bool tappable() const { return static_cast<bool>(onTap_); }
  // Absent: faded and inert.
  void setOnTap(std::function<void()> onTap);
  bool danger() const { return danger_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AppIconKind icon_;
  QString label_;
  std::function<void()> onTap_;
  bool danger_;
};

// The sheet of one member of the voice room: status, the member's own volume (the
// microphone gain for oneself) and, for managers, the moderation actions. It follows the
// room's state; a member who left stays shown as last seen. Choosing an action emits it
// (the caller closes the sheet first, then runs it).
class VoiceMemberSheet : public QWidget {
  Q_OBJECT

 public:
  VoiceMemberSheet(state::Container& container, ParticipantView participant, bool canManage, QString viewerRole,
                   QWidget* parent = nullptr);

  const ParticipantView& member() const { return member_; }
  QStringList actionLabels() const;
  AdminActionTile* actionTile(const QString& label) const;
  QWidget* unmuteRow() const { return unmute_; }
  StepVolumeSlider* slider() const { return slider_; }
  QString volumeLabel() const;
  QString percentText() const;
  QString statusText() const;
  QString roleText() const;
  QString nameText() const;
  // The glyph beside the slider.
  AppIconKind volumeGlyph() const;

 signals:
  void actionChosen(const QString& key);
  void closeRequested();

 private:
  void render();
  void onSlider(double value);

  state::Container& container_;
  ParticipantView member_;
  bool canManage_;
  QString viewerRole_;
  std::optional<double> volume_;
  std::optional<double> micGain_;
  state::Subscription room_;
  AppAvatar* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* role_ = nullptr;
  QWidget* dot_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* volumeLabel_ = nullptr;
  QLabel* glyph_ = nullptr;
  StepVolumeSlider* slider_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* actionsHeading_ = nullptr;
  AdminActionGrid* actions_ = nullptr;
  QWidget* unmute_ = nullptr;
  QList<AdminActionTile*> tiles_;
  AdminActionTile* stopShare_ = nullptr;  // follows whether the member shares
  int glyphKind_ = -1;
};

// Shows the member sheet as a bottom sheet over `context`'s window and returns once it has
// closed and the chosen action, if any, has run.
QCoro::Task<void> showVoiceMemberSheet(QWidget* context, state::Container& container, ParticipantView participant,
                                       bool canManage, QString viewerRole,
                                       std::function<QCoro::Task<void>(QString)> onAction);

}  // namespace qorvel
