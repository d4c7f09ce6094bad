/*
 * Builds the room's audio settings panel and the dialog that hosts it. The panel starts from a
 * VoiceRoomState snapshot plus the stored push-to-talk key. Each control sends its change straight
 * to the voice room controller as a detached task; the screen-share volume goes through RoomCalls
 * instead. Noise mode, echo cancellation and auto gain are kept as copies, so a change to any one
 * resends all three in a single setAudioProcessing call. Only the microphone test button and level
 * meter follow the live room, through a subscription. showAudioSettings wraps the panel in a
 * scroll area inside an AppDialog, waits for it to close, then stops the microphone test if the
 * controller still exists.
 */
#include "features/room/audio_settings_dialog.h"

#include "base/async/detached.h"
#include "base/config/app_config.h"
#include "core/announcements/url_launcher.h"
#include "core/native/audio_ducking.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_segmented_control.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/labeled_volume_slider.h"
#include "features/room/room_dialog_width.h"
#include "features/room/voice_room_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qorvel {

namespace {

// A one-pixel-high frame marked with the "divider" property, used between the panel's groups.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("divider", true);
  line->setFixedHeight(1);
  return line;
}

// A word-wrapped label with the small, muted text properties, used for every subtitle, hint and
// note on the panel.
QLabel* smallNote(const QString& text, QWidget* parent) {
  auto* note = new QLabel(text, parent);
  note->setWordWrap(true);
  note->setProperty("textStyle", QStringLiteral("bodySmall"));
  note->setProperty("tone", QStringLiteral("muted"));
  return note;
}

// A switch with its title and the line under it.
QCheckBox* switchRow(QVBoxLayout* column, const QString& title, const QString& subtitle, bool on, QWidget* parent) {
  // The checkbox starts at the given state and is added before its subtitle. The subtitle gets a
  // 30 px left margin so it sits indented under the box.
  auto* box = new QCheckBox(title, parent);
  box->setChecked(on);
  box->setCursor(Qt::PointingHandCursor);
  column->addWidget(box);
  auto* note = smallNote(subtitle, parent);
  note->setContentsMargins(30, 0, 0, 0);
  column->addWidget(note);
  return box;
}

// A drop-down with a label above and a hint below.
QComboBox* dropDown(QVBoxLayout* column, const QString& label, const QString& hint, QWidget* parent) {
  auto* title = new QLabel(label, parent);
  title->setProperty("textStyle", QStringLiteral("labelLarge"));
  column->addWidget(title);
  auto* box = new QComboBox(parent);
  box->setAccessibleName(label);
  column->addWidget(box);
  column->addWidget(smallNote(hint, parent));
  return box;
}

// Row order matters. The constructor selects a row with static_cast<int>(noiseCopy_), and the
// activated handler maps a row back through this list by index. Each entry's position must
// therefore equal its enum value.
const QList<std::pair<QString, NoiseSuppressionMode>>& noiseEntries() {
  static const QList<std::pair<QString, NoiseSuppressionMode>> entries{
      {QStringLiteral("关闭"), NoiseSuppressionMode::off},
      {QStringLiteral("基础"), NoiseSuppressionMode::basic},
      {QStringLiteral("增强轻度"), NoiseSuppressionMode::aiSoft},
      {QStringLiteral("增强强力"), NoiseSuppressionMode::aiFull}};
  return entries;
}

}  // namespace

// Paired by index with the four display texts in the constructor; e.g. row 3 shows the space-key
// text and stores "Space".
const QStringList& AudioSettingsPanel::pttKeys() {
  static const QStringList keys{QStringLiteral("KeyV"), QStringLiteral("KeyB"), QStringLiteral("KeyT"),
                                QStringLiteral("Space")};
  return keys;
}

// Every enum value has its own line; the empty string after the switch is returned only for a
// value outside these four.
QString AudioSettingsPanel::noiseModeDescription(NoiseSuppressionMode mode) {
  switch (mode) {
    case NoiseSuppressionMode::off:
      return QStringLiteral("不处理环境噪声（音质最自然）");
    case NoiseSuppressionMode::basic:
      return QStringLiteral("轻度降噪，适合多数场景");
    case NoiseSuppressionMode::aiSoft:
      return QStringLiteral("增强降噪（Windows 暂用内置 WebRTC，原生 AI 钩子未启用）");
    case NoiseSuppressionMode::aiFull:
      return QStringLiteral("强力增强降噪（Windows 暂用内置 WebRTC）；失真时请改「基础」");
  }
  return {};
}

// The push-to-talk key copy comes from the stored preferences; every other copy comes from the
// room state the panel was opened with.
AudioSettingsPanel::AudioSettingsPanel(state::Container& container, RoomCalls calls, const VoiceRoomState& opened,
                                       QWidget* parent)
    : QWidget(parent),
      container_(container),
      calls_(std::move(calls)),
      mode_(opened.transmissionMode),
      pttKeyCopy_(container.read(userPreferencesProvider).pttKey),
      noiseCopy_(opened.noiseSuppressionMode),
      echoCopy_(opened.echoCancellation),
      autoGainCopy_(opened.autoGainControl),
      sidetoneCopy_(opened.sidetoneEnabled) {
  setObjectName(QStringLiteral("AudioSettingsPanel"));
  // The lambdas below capture this raw pointer to the container's controller, so the controller
  // must outlive the panel's controls.
  VoiceRoomController* room = &container_.notifier(voiceRoomProvider);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(10);
  // Each slider is appended to sliders_ so slider(label) can find it later. The slider is returned
  // so the sidetone volume can be kept for showing and hiding.
  const auto addSlider = [&](const QString& label, double value, double max, std::function<void(double)> onChanged) {
    auto* slider = new LabeledVolumeSlider(label, value, max, std::move(onChanged), this);
    sliders_ << slider;
    column->addWidget(slider);
    return slider;
  };
  addSlider(QStringLiteral("接收总音量"), opened.outputVolume, 1,
            [room](double v) { detached(room->setOutputVolume(v), "output volume from the audio dialog"); });
  addSlider(QStringLiteral("屏幕共享声音"), opened.screenShareVolume, 1,
            [this](double v) {
              if (calls_.setScreenShareVolume)
                detached(calls_.setScreenShareVolume(v), "share volume from the audio dialog");
            });
  addSlider(QStringLiteral("麦克风增益"), opened.micGain, 2,
            [room](double v) { detached(room->setMicGain(v), "microphone gain from the audio dialog"); });

  // The microphone test: local only, it follows the live room.
  column->addWidget(divider(this));
  auto* testRow = new QHBoxLayout;
  auto* testTitle = new QLabel(QStringLiteral("麦克风测试"), this);
  testTitle->setProperty("textStyle", QStringLiteral("titleSmall"));
  test_ = new QToolButton(this);
  test_->setObjectName(QStringLiteral("MicrophoneTestButton"));
  test_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  test_->setCursor(Qt::PointingHandCursor);
  // The live state is read at click time, so the same button starts the test when idle and stops
  // it while running.
  connect(test_, &QToolButton::clicked, this, [this, room] {
    if (container_.read(voiceRoomProvider).microphoneTesting)
      detached(room->stopMicrophoneTest(), "stop the microphone test");
    else
      detached(room->startMicrophoneTest(), "start the microphone test");
  });
  testRow->addWidget(testTitle, 1);
  testRow->addWidget(test_);
  column->addLayout(testRow);
  level_ = new QProgressBar(this);
  level_->setObjectName(QStringLiteral("MicrophoneTestLevel"));
  // The range 0–1000 gives the meter finer steps than 0–100. renderTest scales the room's 0–1
  // level onto it, e.g. 0.42 becomes 420.
  level_->setRange(0, 1000);
  level_->setTextVisible(false);
  level_->setFixedHeight(8);
  column->addWidget(level_);
  column->addWidget(smallNote(QStringLiteral("测试声音只在本机分析，不会发送给频道成员。"), this));

  // Open microphone or push-to-talk, with the global key for the latter.
  column->addWidget(divider(this));
  // Segment 1 is push-to-talk and segment 0 every other mode, matching the mapping in the
  // selectionChanged handler.
  transmission_ = new AppSegmentedControl(
      {{AppIconKind::microphone, QStringLiteral("自由发言")}, {AppIconKind::keyboard, QStringLiteral("按键说话")}},
      mode_ == TransmissionMode::pushToTalk ? 1 : 0, this);
  transmission_->setObjectName(QStringLiteral("TransmissionSwitch"));
  column->addWidget(transmission_);
  pttRow_ = new QWidget(this);
  auto* pttColumn = new QVBoxLayout(pttRow_);
  pttColumn->setContentsMargins(0, 0, 0, 0);
  pttColumn->setSpacing(4);
  pttKey_ = dropDown(pttColumn, QStringLiteral("Windows 全局说话按键"), QStringLiteral("按住时发言，松开后立即静音"),
                     pttRow_);
  pttKey_->setObjectName(QStringLiteral("PttKeyBox"));
  const QStringList keyTexts{QStringLiteral("V"), QStringLiteral("B"), QStringLiteral("T"), QStringLiteral("空格键")};
  for (int i = 0; i < keyTexts.size(); ++i) pttKey_->addItem(keyTexts[i], pttKeys()[i]);
  // indexOf returns -1 for a stored key not in pttKeys(); std::max turns that into row 0, so the
  // first key is shown without anything being sent.
  pttKey_->setCurrentIndex(std::max(0, static_cast<int>(pttKeys().indexOf(pttKeyCopy_))));
  column->addWidget(pttRow_);
  pttRow_->setVisible(mode_ == TransmissionMode::pushToTalk);
  // Index 1 maps to push-to-talk and anything else to toggle. A selection equal to the current
  // mode returns early, so nothing is resent and the key row is not touched.
  connect(transmission_, &AppSegmentedControl::selectionChanged, this, [this, room](int index) {
    const TransmissionMode mode = index == 1 ? TransmissionMode::pushToTalk : TransmissionMode::toggle;
    if (mode == mode_) return;
    mode_ = mode;
    pttRow_->setVisible(mode_ == TransmissionMode::pushToTalk);
    detached(room->setTransmissionMode(mode), "transmission mode from the audio dialog");
  });
  // The chosen row's item data, one of pttKeys(), becomes the new copy and is sent to the room at
  // once.
  connect(pttKey_, &QComboBox::activated, this, [this, room](int index) {
    pttKeyCopy_ = pttKey_->itemData(index).toString();
    detached(room->setPttKey(pttKeyCopy_), "push-to-talk key from the audio dialog");
  });

  // Audio processing.
  auto* heading = new QLabel(QStringLiteral("降噪"), this);
  heading->setProperty("textStyle", QStringLiteral("titleSmall"));
  column->addWidget(heading);
  noise_ = dropDown(column, QStringLiteral("降噪模式"), QStringLiteral("Windows 暂用 WebRTC；Web 为 RNNoise"), this);
  noise_->setObjectName(QStringLiteral("NoiseModeBox"));
  // Each row also carries its enum value as int item data, although selection here goes by row
  // position.
  for (const auto& [text, mode] : noiseEntries()) noise_->addItem(text, static_cast<int>(mode));
  noise_->setCurrentIndex(static_cast<int>(noiseCopy_));
  noiseNote_ = smallNote(noiseModeDescription(noiseCopy_), this);
  noiseNote_->setObjectName(QStringLiteral("NoiseModeDescription"));
  column->addWidget(noiseNote_);
  // Updating the copy before sendProcessing matters: sendProcessing reads all three copies, so the
  // new mode travels with the current echo and gain flags.
  connect(noise_, &QComboBox::activated, this, [this](int index) {
    noiseCopy_ = noiseEntries()[index].second;
    noiseNote_->setText(noiseModeDescription(noiseCopy_));
    sendProcessing();
  });
  echo_ = switchRow(column, QStringLiteral("回声消除"), QStringLiteral("使用扬声器时建议保持开启"), echoCopy_, this);
  echo_->setObjectName(QStringLiteral("EchoCancellationSwitch"));
  // As with noise, the flag is copied first so sendProcessing sends the new value with the other
  // two copies.
  connect(echo_, &QCheckBox::toggled, this, [this](bool on) {
    echoCopy_ = on;
    sendProcessing();
  });
  autoGain_ =
      switchRow(column, QStringLiteral("自动麦克风增益"), QStringLiteral("自动平衡过大或过小的输入声音"), autoGainCopy_, this);
  autoGain_->setObjectName(QStringLiteral("AutoGainSwitch"));
  connect(autoGain_, &QCheckBox::toggled, this, [this](bool on) {
    autoGainCopy_ = on;
    sendProcessing();
  });
  sidetone_ = switchRow(column, QStringLiteral("耳返"),
                        QStringLiteral("在本机耳机中听到自己（建议用耳机；开启时会暂时关闭回声消除）"), sidetoneCopy_, this);
  sidetone_->setObjectName(QStringLiteral("SidetoneSwitch"));
  // The sidetone volume is made through addSlider, so slider(label) finds it. It starts hidden
  // when sidetone was off at opening.
  sidetoneVolume_ = addSlider(QStringLiteral("耳返音量"), opened.sidetoneVolume, 1, [room](double v) {
    detached(room->setSidetoneVolume(v), "sidetone volume from the audio dialog");
  });
  sidetoneVolume_->setVisible(sidetoneCopy_);
  // Sidetone is not part of setAudioProcessing. It has its own room call, and its switch also
  // shows or hides the volume slider.
  connect(sidetone_, &QCheckBox::toggled, this, [this, room](bool on) {
    sidetoneCopy_ = on;
    sidetoneVolume_->setVisible(on);
    detached(room->setSidetoneEnabled(on), "sidetone from the audio dialog");
  });

  // Help against the system turning other programs down during calls.
  column->addWidget(divider(this));
  auto* duckingTop = new QHBoxLayout;
  duckingTop->setSpacing(10);
  auto* duckingGlyph = new QLabel(this);
  // The icon is tinted with the parent's onSurfaceVariant colour at 20 px. The device pixel ratio
  // is passed so the pixmap matches the screen's scale.
  duckingGlyph->setPixmap(tintedPixmap(appIcon(AppIconKind::speakerOff), 20, elementColors(parent).onSurfaceVariant,
                                       devicePixelRatioF()));
  duckingTop->addWidget(duckingGlyph, 0, Qt::AlignTop);
  auto* duckingTexts = new QVBoxLayout;
  auto* duckingTitle = new QLabel(QStringLiteral("游戏/音乐声音被压小？"), this);
  duckingTitle->setProperty("textStyle", QStringLiteral("titleSmall"));
  duckingTexts->addWidget(duckingTitle);
  duckingTexts->addWidget(
      smallNote(QStringLiteral("Windows 在检测到语音通话时会自动压低其他程序音量。可一键关闭该行为。"), this));
  duckingTop->addLayout(duckingTexts, 1);
  column->addLayout(duckingTop);
  auto* help = new AppTextButton(QStringLiteral("查看完整说明"), [this] { openHelp(); }, this);
  help->setObjectName(QStringLiteral("DuckingHelpButton"));
  help_ = help;
  column->addWidget(help_, 0, Qt::AlignLeft);
  auto* duckingButtons = new QHBoxLayout;
  duckingButtons->setSpacing(8);
  // The button and help link are kept in members only so the public accessors can return them;
  // their clicks go to disableDucking and openHelp.
  auto* ducking = new AppButton(QStringLiteral("关闭系统压音"), [this] { disableDucking(); }, AppButtonVariant::secondary,
                                this);
  ducking->setObjectName(QStringLiteral("DisableDuckingButton"));
  ducking_ = ducking;
  auto* sound = new AppTextButton(QStringLiteral("打开系统声音设置"), [] { WindowsAudioDucking::openSoundSettings(); }, this);
  sound->setObjectName(QStringLiteral("SoundSettingsButton"));
  soundSettings_ = sound;
  duckingButtons->addWidget(ducking_);
  duckingButtons->addWidget(soundSettings_);
  duckingButtons->addStretch(1);
  column->addLayout(duckingButtons);
  column->addWidget(smallNote(
      QStringLiteral("麦克风增益默认 100%，最高 200%。过高可能失真或啸叫；外放时建议保持回声消除开启。"), this));

  // Only the test button and meter react to room changes; the other controls keep the values they
  // were built with.
  room_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState& state) { renderTest(state); });
  // Rendering once with the current state makes the button and meter correct from the start, not
  // only after the next change.
  renderTest(container_.read(voiceRoomProvider));
}

// A linear search by the slider's label text; returns null when no slider has that label.
LabeledVolumeSlider* AudioSettingsPanel::slider(const QString& label) const {
  for (LabeledVolumeSlider* slider : sliders_)
    if (slider->label() == label) return slider;
  return nullptr;
}

// These use isHidden rather than isVisible, so they report the panel's own choice even before the
// dialog is on screen.
bool AudioSettingsPanel::showsPttKey() const { return !pttRow_->isHidden(); }

bool AudioSettingsPanel::showsSidetoneVolume() const { return !sidetoneVolume_->isHidden(); }

void AudioSettingsPanel::renderTest(const VoiceRoomState& state) {
  const bool testing = state.microphoneTesting;
  test_->setText(testing ? QStringLiteral("停止测试") : QStringLiteral("开始测试"));
  test_->setIcon(appIcon(testing ? AppIconKind::stop : AppIconKind::play));
  // The level is clamped before scaling, so 1.3 shows as 1000 and -0.1 as 0.
  level_->setValue(static_cast<int>(std::clamp(state.microphoneTestLevel, 0.0, 1.0) * 1000));
}

// All three processing copies are sent together, because setAudioProcessing takes them as one
// call.
void AudioSettingsPanel::sendProcessing() {
  detached(container_.notifier(voiceRoomProvider).setAudioProcessing(noiseCopy_, echoCopy_, autoGainCopy_),
           "audio processing from the audio dialog");
}

// The QPointer is passed as the coroutine lambda's parameter, not captured, so it is stored in the
// coroutine frame. It therefore stays valid across the await even after the lambda object is gone.
void AudioSettingsPanel::disableDucking() {
  const QPointer<AudioSettingsPanel> self(this);
  detached(
      [](QPointer<AudioSettingsPanel> self) -> QCoro::Task<void> {
        const bool done = co_await disableWindowsAudioDucking();
        // The panel may have been destroyed while the system call ran; in that case no notice is
        // shown.
        if (!self) co_return;
        showAppNotice(self, done ? QStringLiteral("已关闭系统压低其他程序音量。若仍偏小，请重进语音频道后再试。")
                                 : QStringLiteral("设置失败，请手动打开系统声音设置 → 通信。"));
      }(self),
      "disable ducking from the audio dialog");
}

void AudioSettingsPanel::openHelp() {
  // The help page path is appended to the configured web address.
  const QUrl url(AppConfig::webUrl() + QStringLiteral("/help/game-volume-ducking.html"));
  const auto launcher = container_.read(urlLauncherProvider);
  // Without a launcher in the container, the link does nothing.
  if (!launcher) return;
  // Opening in an external application is tried first; only when that returns false does it retry
  // with the platform default mode.
  if (!launcher->open(url, UrlLauncher::Mode::externalApplication))
    launcher->open(url, UrlLauncher::Mode::platformDefault);
}

QCoro::Task<void> showAudioSettings(QWidget* page, state::Container& container, RoomCalls calls,
                                    VoiceRoomState opened) {
  auto* dialog = new AppDialog(QStringLiteral("音频设置"));
  dialog->setObjectName(QStringLiteral("AudioSettingsDialog"));
  dialog->setPreferredWidth(roomDialogWidth(page));
  // The panel sits in a frameless scroll area that resizes its widget to the width and never
  // scrolls sideways, so long content scrolls only vertically.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("AudioSettingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(new AudioSettingsPanel(container, std::move(calls), opened, scroll));
  // The minimum height is 560 or the window's height minus 200, whichever is smaller; e.g. a 700
  // px window gives 500, and a null page gives 560.
  scroll->setMinimumHeight(std::min(560, page ? page->window()->height() - 200 : 560));
  dialog->setBody(scroll);
  // The close button finishes the dialog with true; nothing else reads that result.
  auto* close = new AppButton(QStringLiteral("关闭"), [dialog] { dialog->finish(true); });
  close->setObjectName(QStringLiteral("AudioSettingsClose"));
  dialog->addAction(close);
  VoiceRoomController& voice = container.notifier(voiceRoomProvider);
  // The controller's lifetime token is taken before the await, because the voice reference cannot
  // be checked afterwards on its own.
  const std::weak_ptr<void> alive = voice.lifetime();
  co_await presentAppDialog(page, dialog);
  // However it closed: a running test stops with it; a dialog closed because everything
  // is going finds the controller (and the container) gone.
  if (alive.expired()) co_return;
  co_await voice.stopMicrophoneTest();
}

}  // namespace qorvel
