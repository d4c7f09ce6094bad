#pragma once

#include "core/preferences/setting_enums.h"
#include "design_system/overlay/app_dialog.h"
#include "platform/livekit/desktop_capturer.h"

#include <QCoroTask>
#include <QImage>
#include <QMetaType>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTabBar;
class QTimer;

namespace qorvel {

class ScreenShareSourceGrid;

// What the picker hands back: the tier, the sound flag and the chosen screen or window.
struct ScreenShareStartRequest {
  ScreenShareQuality quality = ScreenShareQuality::standard;
  bool captureAudio = false;
  QString desktopSourceId{};
};

// One screen or window of the picker: its thumbnail (or a glyph until there is one) over its
// name. It follows its source's name and thumbnail notifications while shown.
class ScreenShareSourceTile : public QWidget {
  Q_OBJECT
 public:
  ScreenShareSourceTile(livekit::DesktopCapturer* capturer, QWidget* parent = nullptr);
  // Binds to another source (dropping the thumbnail and the old subscriptions) when the id
  // differs; otherwise only the mark and the action change.
  void setSource(const livekit::DesktopSource& source, bool selected, std::function<void()> onTap);
  const livekit::DesktopSource& source() const { return source_; }
  bool selected() const { return selected_; }
  bool hasThumbnail() const { return !thumbnail_.isNull(); }
  // Drops the subscriptions for good: the picker has closed.
  void unbind();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void bind();
  void takeThumbnail(const QByteArray& encoded);

  QPointer<livekit::DesktopCapturer> capturer_;
  livekit::DesktopSource source_;
  bool selected_ = false;
  std::function<void()> onTap_;
  QImage thumbnail_;
  QList<QMetaObject::Connection> subscriptions_;
};

// The modal picker of what to share, in which tier and with or without the system sound.
class ScreenSharePickerDialog : public AppDialog {
  Q_OBJECT
 public:
  ScreenSharePickerDialog(std::shared_ptr<livekit::DesktopCapturer> capturer,
                          ScreenShareQuality initialQuality, bool initialCaptureAudio,
                          bool allowOriginal, QSize window);
  ~ScreenSharePickerDialog() override;

  // The layer asks for the height at its width: the picker keeps its own, whatever its content.
  QSize sizeHint() const override { return size_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return size_.height(); }

  // What the picker holds now (read by tests).
  ScreenShareQuality quality() const { return quality_; }
  bool captureAudio() const { return captureAudio_; }
  livekit::DesktopSourceType sourceType() const { return sourceType_; }
  std::optional<QString> selectedId() const;
  bool loading() const { return loading_; }
  std::optional<QString> error() const { return error_; }
  QList<ScreenShareSourceTile*> tiles() const;
  QTabBar* tabs() const { return tabs_; }
  QTimer* refreshTimer() const { return refreshTimer_; }
  QList<QAbstractButton*> qualityChips() const { return chips_; }
  QAbstractButton* audioSwitch() const { return audioSwitch_; }
  bool showsSpinner() const;
  // The text in place of the grid when no source of the type is known; empty otherwise.
  QString emptyText() const;

  void _confirm();

 private:
  QWidget* buildBody(bool allowOriginal);
  void _loadSources();
  QCoro::Task<void> _loadSourcesTask();
  void _onTabChanged(int index);
  void _buildSourceGrid();
  void putSource(const livekit::DesktopSource& source);
  void render();
  void _onClosed();

  std::shared_ptr<livekit::DesktopCapturer> capturer_;
  QSize size_;
  ScreenShareQuality quality_;
  bool captureAudio_;
  livekit::DesktopSourceType sourceType_ = livekit::DesktopSourceType::screen;
  QList<livekit::DesktopSource> sources_;  // by id, in the order they became known
  std::optional<livekit::DesktopSource> selected_;
  bool loading_ = true;
  std::optional<QString> error_;
  quint64 loadEpoch_ = 0;

  QTabBar* tabs_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  ScreenShareSourceGrid* grid_ = nullptr;
  QList<QAbstractButton*> chips_;
  QAbstractButton* audioSwitch_ = nullptr;
  QLabel* speaker_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
};

// Opens the picker over `context`'s window; the choice, or none when it closed without one.
// An initial tier that the user may not use starts as the standard one.
QCoro::Task<std::optional<ScreenShareStartRequest>> showScreenSharePicker(
    QWidget* context, std::shared_ptr<livekit::DesktopCapturer> capturer, bool allowOriginal,
    bool initialCaptureAudio, ScreenShareQuality initialQuality);

}  // namespace qorvel

Q_DECLARE_METATYPE(qorvel::ScreenShareStartRequest)
