/*
 * Builds the voice-defaults settings page and keeps it in step with the stored user preferences.
 * Each slider, drop-down, switch and segmented choice writes exactly one field through storeVoice.
 * storeVoice copies the current record with that field changed and starts updateVoicePreferences
 * without waiting for it. render() does the reverse: it reads the record and writes every value
 * back into the controls. It also shows the sidetone volume only while sidetone is on, and the
 * push-to-talk controls only in push-to-talk mode. The constructor calls render() last, once every
 * control it touches exists.
 */
#include "features/profile/voice_defaults_section.h"

#include "base/async/detached.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/widgets/app_icons.h"
#include "features/profile/settings_controls.h"
#include "features/profile/settings_rules.h"
#include "features/profile/voice_preferences.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace qorvel {

namespace {

// The drop-down row index is cast straight to NoiseSuppressionMode, and render() selects a row
// from the enum value, so the order here must match the enum's values.
const char* const kNoiseLabels[] = {"关闭", "基础", "增强轻度", "增强强力"};

// Stores the current record with one change and hands it to an open room.
void storeVoice(state::Container& container, const UserPreferences::Changes& change) {
  // The record is read at the moment of the change rather than cached, so fields changed elsewhere
  // since the page was drawn are kept and only the one named field differs.
  const UserPreferences next = container.read(userPreferencesProvider).copyWith(change);
  // The callback returns before the store and any room calls finish; the task runs on by itself.
  detached(updateVoicePreferences(container, next), "voice setting");
}

}  // namespace

VoiceDefaultsSection::VoiceDefaultsSection(SettingsContext& context, QWidget* parent)
    : SettingsSection(context, QStringLiteral("语音默认"), parent) {
  content()->addWidget(settingsNote(QStringLiteral("进入语音频道时自动应用"), true, this));

  output_ = new SliderRow(0, 1, 0, this);
  output_->setObjectName(QStringLiteral("outputVolume"));
  // The container is captured by reference from the context, so it must outlive this section and
  // its sliders.
  output_->onChanged = [&container = context_.container](double v) { storeVoice(container, {.outputVolume = v}); };
  content()->addWidget(output_);
  shareVolume_ = new SliderRow(0, 1, 0, this);
  shareVolume_->setObjectName(QStringLiteral("screenShareVolume"));
  shareVolume_->onChanged = [&container = context_.container](double v) { storeVoice(container, {.screenShareVolume = v}); };
  content()->addWidget(shareVolume_);
  // The upper bound of 2 is what render() labels as the 200% ceiling.
  micGain_ = new SliderRow(0, 2, 40, this);
  micGain_->setObjectName(QStringLiteral("micGain"));
  micGain_->onChanged = [&container = context_.container](double v) { storeVoice(container, {.micGain = v}); };
  content()->addWidget(micGain_);

  content()->addWidget(settingsHeading(QStringLiteral("降噪模式"), this));
  noise_ = new QComboBox(this);
  keepWheelForPage(noise_);
  noise_->setObjectName(QStringLiteral("noiseSuppression"));
  for (const char* label : kNoiseLabels) noise_->addItem(QString::fromUtf8(label));
  // Row index -1 means no row; it is ignored rather than cast to a mode.
  connect(noise_, &QComboBox::activated, this, [&container = context_.container](int index) {
    if (index < 0) return;
    storeVoice(container, {.noiseSuppressionMode = static_cast<NoiseSuppressionMode>(index)});
  });
  content()->addWidget(noise_);
  // The help line embeds kWebRtcLibraryText between the two literal parts.
  noiseHelp_ = settingsNote(QStringLiteral("Windows 现已启用 WebRTC 降噪映射（") + QLatin1String(kWebRtcLibraryText) +
                                QStringLiteral("）；Web 仍为 RNNoise"),
                            true, this);
  content()->addWidget(noiseHelp_);

  echo_ = new SwitchRow(QStringLiteral("回声消除"), {}, this);
  echo_->onToggled = [&container = context_.container](bool on) { storeVoice(container, {.echoCancellation = on}); };
  content()->addWidget(echo_);
  autoGain_ = new SwitchRow(QStringLiteral("自动麦克风增益"), {}, this);
  autoGain_->onToggled = [&container = context_.container](bool on) { storeVoice(container, {.autoGainControl = on}); };
  content()->addWidget(autoGain_);
  sidetone_ = new SwitchRow(QStringLiteral("耳返"),
                            QStringLiteral("开麦时在本机耳机中听到自己（建议用耳机；开启时会暂时关闭回声消除）"), this);
  sidetone_->onToggled = [&container = context_.container](bool on) { storeVoice(container, {.sidetoneEnabled = on}); };
  content()->addWidget(sidetone_);
  // render() hides this slider whenever sidetone is off, so toggling the switch and re-rendering
  // shows or hides it.
  sidetoneVolume_ = new SliderRow(0, 1, 0, this);
  sidetoneVolume_->setObjectName(QStringLiteral("sidetoneVolume"));
  sidetoneVolume_->onChanged = [&container = context_.container](double v) { storeVoice(container, {.sidetoneVolume = v}); };
  content()->addWidget(sidetoneVolume_);

  content()->addWidget(settingsHeading(QStringLiteral("发言方式"), this));
  transmission_ = new SegmentedChoice({{QStringLiteral("自由发言"), appIcon(AppIconKind::microphone)},
                                       {pushToTalkModeLabel, appIcon(AppIconKind::keyboard)}},
                                      this);
  transmission_->setObjectName(QStringLiteral("transmission"));
  // The segment index and the TransmissionMode value are used interchangeably here and in
  // render(), so the segment order must match the enum.
  transmission_->onChosen = [&container = context_.container](int index) {
    storeVoice(container, {.transmissionMode = static_cast<TransmissionMode>(index)});
  };
  content()->addWidget(transmission_);

  // The heading, key drop-down and note share one widget so render() can show or hide them
  // together with a single call.
  pttControls_ = new QWidget(this);
  auto* pttColumn = new QVBoxLayout(pttControls_);
  pttColumn->setContentsMargins(0, 0, 0, 0);
  pttColumn->setSpacing(4);
  pttColumn->addWidget(settingsHeading(QStringLiteral("按键说话快捷键"), pttControls_));
  pttKey_ = new QComboBox(pttControls_);
  keepWheelForPage(pttKey_);
  pttKey_->setObjectName(QStringLiteral("pttKey"));
  // Each row shows the choice's label and carries its key as item data; the data, not the label,
  // is what gets stored.
  for (const PttKeyChoice& key : pttKeyChoices()) pttKey_->addItem(key.label, key.key);
  connect(pttKey_, &QComboBox::activated, this, [this, &container = context_.container](int index) {
    if (index < 0) return;
    const QString key = pttKey_->itemData(index).toString();
    // A row without key data stores nothing.
    if (!key.isEmpty()) storeVoice(container, {.pttKey = key});
  });
  pttColumn->addWidget(pttKey_);
  pttColumn->addWidget(settingsNote(QStringLiteral("按住发言，松开静音（Windows 全局）"), true, pttControls_));
  content()->addWidget(pttControls_);
  render();
}

void VoiceDefaultsSection::render() {
  // All controls are filled from one read of the record, so they show a single consistent state.
  const UserPreferences prefs = context_.container.read(userPreferencesProvider);
  output_->setValue(prefs.outputVolume);
  output_->setLabel(QStringLiteral("接收总音量 ") + percentText(prefs.outputVolume));
  shareVolume_->setValue(prefs.screenShareVolume);
  shareVolume_->setLabel(QStringLiteral("屏幕共享声音 ") + percentText(prefs.screenShareVolume));
  micGain_->setValue(prefs.micGain);
  // The label rounds the gain to a whole percent, e.g. 1.234 becomes "123", while the value label
  // uses percentText.
  micGain_->setLabel(QStringLiteral("麦克风增益 ") + QString::number(std::lround(prefs.micGain * 100)) +
                     QStringLiteral("%（上限 200%）"));
  micGain_->setValueLabel(percentText(prefs.micGain));
  {
    // Signals of the combo are blocked only while the stored mode is written back, so this update
    // does not look like a user choice.
    const QSignalBlocker block(noise_);
    noise_->setCurrentIndex(static_cast<int>(prefs.noiseSuppressionMode));
  }
  echo_->setValue(prefs.echoCancellation);
  autoGain_->setValue(prefs.autoGainControl);
  sidetone_->setValue(prefs.sidetoneEnabled);
  // Hiding depends on the stored flag, not the switch's own state, so the slider follows whatever
  // was last stored.
  sidetoneVolume_->setVisible(prefs.sidetoneEnabled);
  sidetoneVolume_->setValue(prefs.sidetoneVolume);
  sidetoneVolume_->setLabel(QStringLiteral("耳返音量 ") + percentText(prefs.sidetoneVolume));
  transmission_->setValue(static_cast<int>(prefs.transmissionMode));
  // The push-to-talk controls are shown only for TransmissionMode::pushToTalk; every other mode
  // hides them.
  const bool ptt = prefs.transmissionMode == TransmissionMode::pushToTalk;
  pttControls_->setVisible(ptt);
  // This blocker lasts to the end of the function and covers the key drop-down's update.
  const QSignalBlocker block(pttKey_);
  // A stored key outside the list shows no entry.
  pttKey_->setCurrentIndex(pttKey_->findData(prefs.pttKey));
}

}  // namespace qorvel
