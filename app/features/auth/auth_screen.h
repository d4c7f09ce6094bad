#pragma once

#include "platform/state/state.h"

#include <QLabel>

namespace qorvel {

// Placeholder until the sign-in screen is built.
class AuthScreen : public QLabel {
  Q_OBJECT

 public:
  explicit AuthScreen(state::Container& container, QWidget* parent = nullptr)
      : QLabel(QStringLiteral("登录"), parent) {
    setObjectName(QStringLiteral("AuthScreen"));
    setAlignment(Qt::AlignCenter);
  }
};

}  // namespace qorvel
