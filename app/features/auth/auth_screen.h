#pragma once

#include "core/auth/auth_controller.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qorvel {

class AppButton;
class AppTextButton;
class AppTextField;
class AppTextLine;
class AppTheme;
class AuthIntroPanel;

// The page of "/auth": one form for signing in and registering. It never
// navigates itself; the router's gate leaves the page once signed in.
class AuthScreen : public QFrame {
  Q_OBJECT

 public:
  explicit AuthScreen(state::Container& container, QWidget* parent = nullptr);
  ~AuthScreen() override;

  bool registering() const { return register_; }
  bool desktopLayout() const { return desktop_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* _buildForm(QWidget* parent);
  void _buildIntro();
  void _buildDesktopHeading();
  void _buildNarrowParts();
  void _render(const AuthState& state);
  void _applyMode();
  void _applyLayout();
  void _applyColors();
  void _styleHeroTile();
  void _fitForm();
  void _setObscure(bool obscure);
  void _toggleMode();
  void _submit();
  QCoro::Task<void> _send(QString nickname, QString password, bool registering);

  state::Container& container_;
  state::Subscription authSubscription_;
  bool register_ = false;
  bool obscure_ = true;
  bool desktop_ = false;
  bool layoutChosen_ = false;
  bool sending_ = false;
  bool painted_ = false;
  bool focusedOnce_ = false;
  const AppTheme* coloredFor_ = nullptr;  // the theme the icon and the tile were drawn for

  // The parts of one layout only are made when it first shows: the introduction, its
  // border and the desktop heading; the narrow heading and the consent line.
  QHBoxLayout* row_ = nullptr;
  AuthIntroPanel* intro_ = nullptr;
  QWidget* introScroll_ = nullptr;  // the panel scrolls when the window is short
  QFrame* pane_ = nullptr;
  QFrame* paneBorder_ = nullptr;
  QVBoxLayout* formMargins_ = nullptr;
  QWidget* form_ = nullptr;
  QVBoxLayout* formColumn_ = nullptr;
  QWidget* desktopHeading_ = nullptr;
  AppTextLine* desktopTitle_ = nullptr;
  QLabel* desktopSubtitle_ = nullptr;
  QWidget* narrowHeading_ = nullptr;
  QLabel* heroTile_ = nullptr;
  QLabel* narrowSubtitle_ = nullptr;
  AppTextField* nickname_ = nullptr;
  AppTextField* password_ = nullptr;
  QToolButton* eye_ = nullptr;
  QLabel* error_ = nullptr;
  AppButton* submitButton_ = nullptr;
  AppTextButton* modeButton_ = nullptr;
  QLabel* consent_ = nullptr;
};

}  // namespace qorvel
