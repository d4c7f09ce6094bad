#pragma once

#include "platform/state/state.h"

#include <QLabel>

namespace qorvel {

// Placeholder until the invite page is built.
class JoinInviteScreen : public QLabel {
  Q_OBJECT

 public:
  JoinInviteScreen(state::Container& container, QString code, QWidget* parent = nullptr)
      : QLabel(code, parent), code_(std::move(code)) {
    setObjectName(QStringLiteral("JoinInviteScreen"));
  }
  const QString& code() const { return code_; }

 private:
  QString code_;
};

}  // namespace qorvel
