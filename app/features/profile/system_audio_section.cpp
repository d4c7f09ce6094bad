/*
 * Builds the system-audio card: a note about Windows lowering other sounds during calls, a button
 * that opens a help page in the external browser, a button that turns audio ducking off in the
 * background and reports the outcome in a toast, and a button that opens the system sound
 * settings.
 */
#include "features/profile/system_audio_section.h"

#include "base/async/detached.h"
#include "base/config/app_config.h"
#include "core/announcements/url_launcher.h"
#include "core/native/audio_ducking.h"
#include "features/profile/settings_controls.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qorvel {

void openWebPage(state::Container& container, const QString& path) {
  // The path is joined to the configured web address by plain concatenation, then opened by the
  // URL launcher from the container, in an external application.
  container.read(urlLauncherProvider)->open(QUrl(AppConfig::webUrl() + path), UrlLauncher::Mode::externalApplication);
}

SystemAudioSection::SystemAudioSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("系统音频"), parent) {
  content()->addWidget(settingsNote(QStringLiteral("Windows 可能在语音通话时压低游戏/音乐音量。"), true, this));
  auto* help = new QPushButton(QStringLiteral("查看完整说明"), this);
  help->setObjectName(QStringLiteral("duckingHelp"));
  help->setProperty("variant", QStringLiteral("text"));
  connect(help, &QPushButton::clicked, this,
          [this] { openWebPage(context_.container, QStringLiteral("/help/game-volume-ducking.html")); });
  help_ = help;
  content()->addWidget(help, 0, Qt::AlignLeft);
  auto* disable = new QPushButton(QStringLiteral("关闭系统压音"), this);
  disable->setObjectName(QStringLiteral("disableDucking"));
  disable->setProperty("variant", QStringLiteral("secondary"));
  // The coroutine is started detached, so the click handler returns at once and the toast comes
  // later.
  connect(disable, &QPushButton::clicked, this, [this] { detached(disableDucking(), "disable audio ducking"); });
  disable_ = disable;
  content()->addWidget(disable, 0, Qt::AlignLeft);
  auto* sound = new QPushButton(QStringLiteral("打开系统声音设置"), this);
  sound->setObjectName(QStringLiteral("soundSettings"));
  sound->setProperty("variant", QStringLiteral("text"));
  connect(sound, &QPushButton::clicked, this, [] { WindowsAudioDucking::openSoundSettings(); });
  sound_ = sound;
  content()->addWidget(sound, 0, Qt::AlignLeft);
}

QCoro::Task<void> SystemAudioSection::disableDucking() {
  SettingsContext& context = context_;
  // The page pointer is copied before the await, because the screen may close while the change is
  // running.
  const QPointer<QWidget> page = context.page;
  const bool done = co_await disableWindowsAudioDucking();
  // Once the page is gone, nothing after this point runs, so the toast never goes through the
  // context, which belongs to the destroyed screen.
  if (!page) co_return;
  // done tells whether the change took effect; on failure the toast points to the communications
  // tab of the sound settings.
  if (done) {
    context.toast(QStringLiteral("已关闭系统压低其他程序音量"));
  } else {
    context.toast(QStringLiteral("设置失败，请打开系统声音设置 → 通信"));
  }
}

}  // namespace qorvel
