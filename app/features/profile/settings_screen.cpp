/*
 * Builds the settings page: a 56-high title bar with a back button, and a scroll area holding
 * eight section cards in a fixed order followed by a footer. All sections share one
 * SettingsContext, whose page pointer is this screen. Listeners on five providers call render,
 * which asks every section to redraw; the constructor renders once at the end, after all the
 * sections exist. The subscriptions are kept in a member, so they last as long as the screen.
 */
#include "features/profile/settings_screen.h"

#include "core/announcements/announcement_providers.h"
#include "core/auth/auth_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/widgets/app_icons.h"
#include "features/profile/about_section.h"
#include "features/profile/account_section.h"
#include "features/profile/appearance_section.h"
#include "features/profile/network_section.h"
#include "features/profile/profile_section.h"
#include "features/profile/screen_share_section.h"
#include "features/profile/settings_controls.h"
#include "features/profile/system_audio_section.h"
#include "features/profile/voice_defaults_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorvel {

SettingsScreen::SettingsScreen(state::Container& container, QWidget* parent)
    : QFrame(parent), context_{container, this} {
  setObjectName(QStringLiteral("SettingsScreen"));
  setProperty("surface", QStringLiteral("page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("TitleBar"));
  bar->setProperty("topBar", true);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 0, 16, 0);
  auto* back = new QToolButton(bar);
  back->setObjectName(QStringLiteral("BackButton"));
  back->setIcon(appIcon(AppIconKind::arrowBack));
  back->setIconSize(QSize(22, 22));
  back->setToolTip(QStringLiteral("返回"));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  // The back button stays hidden until setBackAction supplies an action.
  back->hide();
  connect(back, &QToolButton::clicked, this, [this] {
    // With no action set, a click does nothing.
    if (backAction_) backAction_();
  });
  back_ = back;
  barRow->addWidget(back);
  auto* title = new QLabel(QStringLiteral("设置"), bar);
  title->setObjectName(QStringLiteral("TitleText"));
  title->setProperty("textStyle", QStringLiteral("titleLarge"));
  barRow->addWidget(title);
  barRow->addStretch(1);
  column->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsList"));
  // A resizable widget makes the list follow the viewport's width; with the horizontal bar off,
  // wide content is squeezed to that width.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  list->setObjectName(QStringLiteral("settingsContent"));
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(16, 16, 16, 16);
  listColumn->setSpacing(0);

  profile_ = new ProfileSection(context_, list);
  appearance_ = new AppearanceSection(context_, list);
  // The network section is not kept in a member of its own and is reached only through sections_.
  auto* network = new NetworkSection(context_, list);
  voice_ = new VoiceDefaultsSection(context_, list);
  screenShare_ = new ScreenShareSection(context_, list);
  systemAudio_ = new SystemAudioSection(context_, list);
  account_ = new AccountSection(context_, list);
  about_ = new AboutSection(context_, list);
  // This order is both the display order and the order render redraws in.
  sections_ = {profile_, appearance_, network, voice_, screenShare_, systemAudio_, account_, about_};
  for (SettingsSection* section : sections_) listColumn->addWidget(section);
  listColumn->addSpacing(24);
  auto* footer = settingsNote(QStringLiteral("Qorvel · 设置"), true, list);
  footer->setObjectName(QStringLiteral("footer"));
  footer->setAlignment(Qt::AlignHCenter);
  listColumn->addWidget(footer);
  // The stretch keeps the sections at the top when the list is shorter than the view.
  listColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  // The changed value is ignored: each section reads the providers it needs itself.
  const auto redraw = [this](const auto&) { render(); };
  subscriptions_.push_back(container.listen(authProvider, redraw));
  subscriptions_.push_back(container.listen(userPreferencesProvider, redraw));
  subscriptions_.push_back(container.listen(themeModeProvider, redraw));
  subscriptions_.push_back(container.listen(packageInfoProvider, redraw));
  subscriptions_.push_back(container.listen(updateCheckProvider, redraw));
  // The first render shows the stored values before any change arrives.
  render();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::setBackAction(std::function<void()> back) {
  backAction_ = std::move(back);
  // The button shows only while a non-empty action is set; passing an empty function hides it
  // again.
  back_->setVisible(bool(backAction_));
}

QAbstractButton* SettingsScreen::backButton() const {
  return back_;
}

void SettingsScreen::render() {
  for (SettingsSection* section : sections_) section->render();
}

}  // namespace qorvel
