#pragma once

#include "platform/state/state.h"

#include <QFrame>
#include <QString>

#include <functional>

namespace qorvel {

// Placeholder until the member panel is built: an empty column.
class MembersPanel : public QFrame {
  Q_OBJECT

 public:
  MembersPanel(state::Container& container, QString communityId, QString role,
               std::function<void()> onClose, QWidget* parent = nullptr)
      : QFrame(parent), communityId_(std::move(communityId)), role_(std::move(role)), onClose_(std::move(onClose)) {
    (void)container;
    setObjectName(QStringLiteral("MembersPanel"));
    setProperty("surface", QStringLiteral("sidebar"));
  }
  const QString& communityId() const { return communityId_; }
  // The panel follows a change of community and reloads for it.
  void setCommunity(const QString& id, const QString& role) {
    communityId_ = id;
    role_ = role;
  }
  void close() const {
    if (onClose_) onClose_();
  }

 private:
  QString communityId_;
  QString role_;
  std::function<void()> onClose_;
};

}  // namespace qorvel
