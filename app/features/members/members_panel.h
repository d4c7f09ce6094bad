#pragma once

#include "core/models/community_member.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qorvel {

class AppIconButton;
class MemberTile;

// The members of one community with their presence and activity, refreshed silently every
// 20 seconds while shown; its owner and admins change roles, remove and ban members from
// each row's menu. It fetches for itself and keeps no shared state. The desktop workspace
// shows it as a side panel with a close button (`onClose`), narrower windows in a sheet
// without one.
class MembersPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kRefreshInterval{20000};
  enum class View { loading, error, empty, list };

  MembersPanel(state::Container& container, QString communityId, QString role, std::function<void()> onClose,
               QWidget* parent = nullptr);
  ~MembersPanel() override;

  const QString& communityId() const { return communityId_; }
  const QString& viewerRole() const { return role_; }
  // The panel follows a change of community and reloads for it.
  void setCommunity(const QString& id, const QString& role);
  void close() const;

  const std::optional<QList<CommunityMember>>& members() const { return members_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  View view() const { return view_; }
  QWidget* bodyView() const { return body_; }
  MemberTile* tile(const QString& userId) const;
  QList<MemberTile*> tiles() const;
  // The section headings shown ("在线 — 2", "离线 — 1").
  QStringList sectionTitles() const;
  AppIconButton* refreshButton() const { return refresh_; }
  AppIconButton* closeButton() const { return closeButton_; }
  QTimer& refreshTimer() { return timer_; }

  // A non-silent load: the loading state first, and an error shown when there is no list.
  void reload();

 signals:
  // A load finished (its result applied or dropped).
  void loadFinished();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<void> _load(bool silent);
  void tick();
  void render();
  QWidget* buildList(const QList<CommunityMember>& members);
  void fillList(const QList<CommunityMember>& members);
  void runMemberAction(const QString& code, const CommunityMember& member);
  QCoro::Task<void> _changeRole(CommunityMember member);
  QCoro::Task<void> _kick(CommunityMember member);
  QCoro::Task<void> _ban(CommunityMember member);

  state::Container& container_;
  QString communityId_;
  QString role_;
  std::function<void()> onClose_;
  std::optional<QList<CommunityMember>> members_;
  bool loading_ = true;
  std::optional<QString> error_;
  QTimer timer_;
  View view_ = View::loading;
  QVBoxLayout* column_;
  AppIconButton* refresh_;
  AppIconButton* closeButton_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<QScrollArea> scroll_;
};

}  // namespace qorvel
