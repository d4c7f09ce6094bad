#pragma once

#include "features/channels/voice_presence.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qorvel {

class AppAvatar;
class SpeakingMicIcon;

// One member of the joined room under its channel's row. A speaking tick changes its bar,
// its name's weight and its microphone icon, nothing around it.
class SidebarVoiceMember : public QWidget {
  Q_OBJECT

 public:
  explicit SidebarVoiceMember(const VoiceMemberView& member, QWidget* parent = nullptr);

  void setMember(const VoiceMemberView& member);
  const VoiceMemberView& member() const { return member_; }
  // The name as shown: "（我）" after the local user's.
  QString shownName() const;
  SpeakingMicIcon* micIcon() const { return mic_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeChildren();
  void applyMic();

  VoiceMemberView member_;
  AppAvatar* avatar_;
  SpeakingMicIcon* mic_;
  QVariantAnimation bar_;
  double barShown_ = 0;
};

// The indented box of the first members of the joined room and the "+N 人" line.
class VoiceMembersBox : public QWidget {
  Q_OBJECT

 public:
  explicit VoiceMembersBox(QWidget* parent = nullptr);

  // Rows are kept while the same people stay in the same order, so a tick only
  // updates them.
  void setMembers(const QList<VoiceMemberView>& members);
  QList<SidebarVoiceMember*> rows() const { return rows_; }
  // The "+N 人" line, empty when everyone is listed.
  QString moreText() const;

 private:
  QVBoxLayout* layout_;
  QList<SidebarVoiceMember*> rows_;
  QLabel* more_;
};

}  // namespace qorvel
