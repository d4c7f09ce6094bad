#pragma once

#include "core/models/community_member.h"
#include "features/members/member_rules.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

namespace qorvel {

class AppAvatar;
class AppIconButton;
class PaintedText;

// One member of the panel: the avatar with a presence dot while online, the nickname, and
// one line with the activity (in the primary colour) or the role; the menu "成员操作" at
// the end when `entries` is not empty.
class MemberTile : public QWidget {
  Q_OBJECT

 public:
  MemberTile(CommunityMember member, QList<MemberMenuEntry> entries,
             std::function<void(const QString& code, const CommunityMember& member)> onChosen,
             QWidget* parent = nullptr);

  // A refresh updates the row in place, so a menu open on it stays open.
  void setMember(CommunityMember member, QList<MemberMenuEntry> entries);
  const CommunityMember& member() const { return member_; }
  QString subtitle() const;
  bool activityShown() const { return activity_; }
  AppAvatar* avatar() const { return avatar_; }
  // The menu button; null when the viewer may not manage this member.
  AppIconButton* menuButton() const { return entries_.isEmpty() ? nullptr : menuButton_; }
  QStringList menuLabels() const;
  // Opens the member menu (what the button does).
  QMenu* openMenu();

 private:
  CommunityMember member_;
  QList<MemberMenuEntry> entries_;
  std::function<void(const QString&, const CommunityMember&)> onChosen_;
  void render();

  AppAvatar* avatar_;
  PaintedText* name_;
  PaintedText* subtitle_;
  AppIconButton* menuButton_ = nullptr;
  bool activity_ = false;
};

}  // namespace qorvel
