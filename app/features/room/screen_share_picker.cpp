/*
 * A dialog for choosing a screen or window to share, with a quality tier and a system-audio
 * switch, that ends with a start request. The constructor builds the body, routes the capturer's
 * add, remove and thumbnail notifications into sources_, then renders and starts a load.
 * _loadSourcesTask fetches the sources of the current tab's type, drops results that are stale,
 * and starts a timer whose refreshes come back through those same notifications. render feeds the
 * matching sources to ScreenShareSourceGrid, which reuses its tiles by position; each tile also
 * listens to the capturer for its own name and thumbnail. On close, _onClosed stops the timer and
 * cuts every capturer connection. showScreenSharePicker awaits the dialog and yields the request
 * as an optional.
 */
#include "features/room/screen_share_picker.h"

#include "base/async/detached.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/styled_label.h"
#include "features/room/screen_share_quality.h"
#include "features/room/share_glyphs.h"
#include "features/room/voice_room_log.h"
#include "platform/livekit/types.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace qorvel {

using livekit::DesktopSource;
using livekit::DesktopSourceType;

namespace {

// Time between refresh calls while the dialog is open; the refreshed sources arrive as capturer
// notifications, not through the timer.
constexpr std::chrono::seconds kRefreshInterval{3};
constexpr int kGridSpacing = 8;
// Height of the name strip at the foot of each tile; paintEvent keeps the thumbnail area 4 px
// above it.
constexpr int kNameHeight = 26;

// Word wrap is on, so long hints break at the dialog's width instead of widening it.
QLabel* textLabel(const QString& text, const char* style, QWidget* parent,
                  const char* tone = nullptr) {
  QLabel* label = styledLabel(text, style, tone, parent);
  label->setWordWrap(true);
  return label;
}

// A choice chip: a rounded outline, filled in the primary container colour when chosen.
class QualityChip : public QAbstractButton {
 public:
  // Checkable, so render can set each chip's checked state from the chosen tier.
  QualityChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(kText.labelLarge.font());
  }
  QSize sizeHint() const override {
    // Text width plus 28 px of padding, at a fixed height of 32 px.
    return {fontMetrics().horizontalAdvance(text()) + 28, 32};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset puts the 1 px outline on whole pixels and keeps it from being clipped at
    // the edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(isChecked() ? c.primary : c.line, 1));
    p.setBrush(isChecked() ? c.primaryContainer : Qt::transparent);
    p.drawRoundedRect(r, 8, 8);
    p.setPen(isChecked() ? c.onPrimaryContainer : c.onSurface);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// An on-off switch: a pill track with a round thumb.
class ShareSwitch : public QAbstractButton {
 public:
  explicit ShareSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return {44, 26}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the 44×26 hint the track is 42×22 at (1, 2), so the thumb diameter d is 22 − 6 = 16 and
    // the thumb sits 3 px inside the track: x = 43 − 3 − 16 = 24 when checked, 1 + 3 = 4 when not,
    // with its top at 5.
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    p.setPen(isChecked() ? Qt::NoPen : QPen(c.outline, 1.5));
    p.setBrush(isChecked() ? c.primary : c.surfaceContainerHighest);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.onPrimary : c.outline);
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
  }
};

// One glyph, drawn in the muted text colour.
class GlyphView : public QWidget {
 public:
  GlyphView(ShareGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) {
    setFixedSize(24, 24);
  }
  void setGlyph(ShareGlyph glyph) {
    glyph_ = glyph;
    update();
  }
  ShareGlyph glyph() const { return glyph_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintShareGlyph(p, glyph_, QRectF(rect()), elementColors(this).onSurfaceVariant);
  }

 private:
  ShareGlyph glyph_;
};

}  // namespace

// The tiles in rows: screens two to a row (1.45 wide for 1 high), windows three (1.15).
class ScreenShareSourceGrid : public QWidget {
 public:
  // The capturer pointer is passed on to every tile; the grid never deletes it.
  ScreenShareSourceGrid(livekit::DesktopCapturer* capturer, QWidget* parent)
      : QWidget(parent), capturer_(capturer) {}

  // Tiles are reused by position: extras are taken off the end, missing ones are appended, and
  // every remaining tile gets its new source, selection flag and tap action.
  void setSources(const QList<DesktopSource>& sources, DesktopSourceType type,
            const std::optional<QString>& selectedId,
            const std::function<void(const DesktopSource&)>& onTap) {
    while (tiles_.size() > sources.size()) {
      // Later: the tile may be the one whose tap got us here.
      ScreenShareSourceTile* gone = tiles_.takeLast();
      // The tile is unbound before deletion is queued, so capturer signals that arrive in between
      // cannot repaint it.
      gone->unbind();
      gone->hide();
      gone->deleteLater();
    }
    while (tiles_.size() < sources.size()) {
      auto* tile = new ScreenShareSourceTile(capturer_, this);
      tile->show();
      tiles_ << tile;
    }
    for (qsizetype i = 0; i < sources.size(); ++i) {
      const DesktopSource source = sources[i];
      // The selection flag compares the optional id with the source id, so an empty selection
      // marks no tile.
      tiles_[i]->setSource(source, selectedId == source.id, [onTap, source] { onTap(source); });
    }
    // Columns and aspect are set before place() so that the layout uses the new type's values.
    columns_ = type == DesktopSourceType::screen ? 2 : 3;
    aspect_ = type == DesktopSourceType::screen ? 1.45 : 1.15;
    place();
  }
  QList<ScreenShareSourceTile*> tiles() const { return tiles_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // This is rounding-up division: 5 windows in 3 columns give (5 + 2) / 3 = 2 rows.
    const int rows = int((tiles_.size() + columns_ - 1) / columns_);
    if (rows == 0) return 0;
    // Example: windows at a width of 600 have tiles (600 − 16) / 3 = 194 wide and int(194 / 1.15)
    // = 168 high, so 2 rows need 2·168 + 8 = 344 px.
    return rows * tileHeight(width) + (rows - 1) * kGridSpacing;
  }
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  int tileWidth(int width) const {
    // The width is held at 1 or more, so a grid narrower than its gaps still gives tiles a
    // positive size.
    return std::max(1, (width - (columns_ - 1) * kGridSpacing) / columns_);
  }
  int tileHeight(int width) const { return int(tileWidth(width) / aspect_); }
  void place() {
    const int w = tileWidth(width());
    const int h = tileHeight(width());
    for (qsizetype i = 0; i < tiles_.size(); ++i) {
      const int row = int(i / columns_);
      const int column = int(i % columns_);
      tiles_[i]->setGeometry(column * (w + kGridSpacing), row * (h + kGridSpacing), w, h);
    }
    // The minimum height stops the resizable scroll area from squeezing the rows; it scrolls
    // instead.
    setMinimumHeight(heightForWidth(width()));
    updateGeometry();
  }

  livekit::DesktopCapturer* capturer_;
  QList<ScreenShareSourceTile*> tiles_;
  int columns_ = 2;
  double aspect_ = 1.45;
};

// ---- tile ---------------------------------------------------------------------------------------

ScreenShareSourceTile::ScreenShareSourceTile(livekit::DesktopCapturer* capturer, QWidget* parent)
    : QWidget(parent), capturer_(capturer) {
  setCursor(Qt::PointingHandCursor);
}

void ScreenShareSourceTile::setSource(const DesktopSource& source, bool selected,
                                      std::function<void()> onTap) {
  // A tile rebinds when its id changes or when it has no connections yet, as on first use.
  const bool rebind = source.id != source_.id || subscriptions_.isEmpty();
  // A new id drops the old picture, so the placeholder glyph shows until a thumbnail for the new
  // source decodes.
  if (source.id != source_.id) thumbnail_ = QImage();
  source_ = source;
  selected_ = selected;
  onTap_ = std::move(onTap);
  setAccessibleName(source.name);
  if (rebind) bind();
  // The source's thumbnail is used only when the tile holds none; a picture already held for this
  // id is kept, and newer ones come through thumbnailChanged.
  if (thumbnail_.isNull() && !source.thumbnail.isEmpty()) takeThumbnail(source.thumbnail);
  update();
}

void ScreenShareSourceTile::bind() {
  // Connections are kept so they can be cut one by one; cutting them first stops repeated bind
  // calls from stacking duplicate handlers.
  for (const auto& c : std::as_const(subscriptions_)) disconnect(c);
  subscriptions_.clear();
  if (!capturer_) return;
  subscriptions_ << connect(capturer_, &livekit::DesktopCapturer::nameChanged, this,
                            [this](const DesktopSource& s) {
                              // The capturer signals cover every source, so each tile filters for
                              // its own id.
                              if (s.id != source_.id) return;
                              source_.name = s.name;
                              setAccessibleName(s.name);
                              update();
                            });
  subscriptions_ << connect(capturer_, &livekit::DesktopCapturer::thumbnailChanged, this,
                            [this](const DesktopSource& s) {
                              if (s.id == source_.id) takeThumbnail(s.thumbnail);
                            });
}

void ScreenShareSourceTile::unbind() {
  for (const auto& c : std::as_const(subscriptions_)) disconnect(c);
  subscriptions_.clear();
  // Clearing the pointer makes any later bind return early, so an unbound tile stays silent.
  capturer_ = nullptr;
}

void ScreenShareSourceTile::takeThumbnail(const QByteArray& encoded) {
  QImage image;
  // A thumbnail that does not decode keeps the previous one.
  if (!image.loadFromData(encoded)) return;
  thumbnail_ = image;
  update();
}

void ScreenShareSourceTile::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The border is 2 px when the tile is selected; the card is inset by half the pen width so the
  // stroke stays inside the widget.
  const qreal border = selected_ ? 2 : 1;
  const QRectF card = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  p.setPen(QPen(selected_ ? c.primary : withAlpha(c.outline, 0.35), border));
  p.setBrush(c.surfaceContainerHigh);
  p.drawRoundedRect(card, 8, 8);

  // The thumbnail area has an 8 px margin on three sides, and its bottom stops above the name
  // strip.
  const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -(kNameHeight + 4));
  if (!thumbnail_.isNull() && area.width() > 0 && area.height() > 0) {
    // The image is fitted and centred: 1920×1080 into a 180×120 area becomes 180×101.25, with
    // equal space above and below.
    const QSizeF fitted = QSizeF(thumbnail_.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    p.drawImage(target, thumbnail_);
  } else {
    // The placeholder glyph is at most 40 px and shrinks with the area.
    const qreal side = std::min<qreal>(40, std::min(area.width(), area.height()));
    const QRectF box(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    paintShareGlyph(p,
                    source_.type == DesktopSourceType::screen ? ShareGlyph::monitor
                                                              : ShareGlyph::window,
                    box, c.onSurfaceVariant);
  }
  QFont font = kText.labelMedium.font();
  font.setBold(selected_);
  p.setFont(font);
  p.setPen(c.onSurface);
  // The name strip sits 2 px above the bottom with 10 px side margins, and the name is elided to
  // that width.
  const QRectF nameBox(10, height() - kNameHeight - 2, width() - 20, kNameHeight);
  const QString name =
      QFontMetrics(font).elidedText(source_.name, Qt::ElideRight, int(nameBox.width()));
  p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, name);
}

void ScreenShareSourceTile::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release inside the tile counts, so dragging off the tile cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      onTap_) {
    // The callback is copied before it runs, because the tap re-renders and setSource then
    // replaces onTap_ while the call is still running.
    const auto tap = onTap_;
    tap();
  }
}

// ---- picker -------------------------------------------------------------------------------------

ScreenSharePickerDialog::ScreenSharePickerDialog(
    std::shared_ptr<livekit::DesktopCapturer> capturer, ScreenShareQuality initialQuality,
    bool initialCaptureAudio, bool allowOriginal, QSize window)
    : AppDialog(QString()),
      capturer_(std::move(capturer)),
      quality_(initialQuality),
      captureAudio_(initialCaptureAudio) {
  setObjectName(QStringLiteral("ScreenSharePicker"));
  setAccessibleName(QStringLiteral("共享屏幕"));
  // Windows narrower than 720 get their width minus 32, never below 0 (600 gives 568); wider
  // windows get 720. Windows shorter than 720 get 90% of their height (700 gives 630); taller ones
  // get 640.
  const int w = window.width() < 720 ? std::max(0, window.width() - 32) : 720;
  const int h = window.height() < 720 ? int(window.height() * 0.9) : 640;
  size_ = QSize(w, h);
  setPreferredWidth(w);

  QWidget* body = buildBody(allowOriginal);
  setBody(body);
  if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
    // The grid takes the free height, not the dialog's own spring under the body.
    for (int i = 0; i < column->count(); ++i)
      if (column->itemAt(i)->spacerItem() && column->stretch(i) > 0) column->setStretch(i, 0);
    column->setStretchFactor(body, 1);
  }

  auto* cancel = new AppButton(QStringLiteral("取消"), [this] { dismiss(); },
                               AppButtonVariant::secondary);
  cancel->setObjectName(QStringLiteral("pickerCancel"));
  addAction(cancel);
  auto* start = new AppButton(QStringLiteral("开始共享"), [this] { _confirm(); });
  start->setObjectName(QStringLiteral("pickerStart"));
  start->setButtonIcon(appIcon(AppIconKind::screenShare));
  addAction(start);

  // Without a capturer no notifications are wired, and the load reports an error instead.
  if (capturer_) {
    livekit::DesktopCapturer* c = capturer_.get();
    connect(c, &livekit::DesktopCapturer::sourceAdded, this, [this](const DesktopSource& s) {
      // putSource replaces a known id in place, so a repeated add does not duplicate the entry.
      putSource(s);
      render();
    });
    connect(c, &livekit::DesktopCapturer::sourceRemoved, this, [this](const DesktopSource& s) {
      sources_.removeIf([&](const DesktopSource& known) { return known.id == s.id; });
      // Removing the selected source clears the selection, so _confirm asks for a new choice
      // instead of sending an id that is gone.
      if (selected_ && selected_->id == s.id) selected_.reset();
      render();
    });
    connect(c, &livekit::DesktopCapturer::thumbnailChanged, this, [this](const DesktopSource& s) {
      // Only the stored bytes are updated here; the tiles decode the same notification themselves.
      for (DesktopSource& known : sources_)
        if (known.id == s.id) known.thumbnail = s.thumbnail;
      render();
    });
  }
  // The dialog is deleted a little after it closes: nothing that arrives in between may reach it.
  connect(this, &AppDialog::closed, this, [this] { _onClosed(); });
  // The first render shows the initial tier and audio state before any source has loaded.
  render();
  _loadSources();
}

ScreenSharePickerDialog::~ScreenSharePickerDialog() = default;

void ScreenSharePickerDialog::_onClosed() {
  // The timer is stopped, every capturer-to-dialog connection is cut, and each tile's own
  // subscriptions and capturer pointer are dropped.
  if (refreshTimer_) refreshTimer_->stop();
  if (capturer_) disconnect(capturer_.get(), nullptr, this, nullptr);
  for (ScreenShareSourceTile* tile : tiles()) tile->unbind();
}

QWidget* ScreenSharePickerDialog::buildBody(bool allowOriginal) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* title = textLabel(QStringLiteral("共享屏幕"), "titleLarge", body);
  title->setObjectName(QStringLiteral("pickerTitle"));
  header->addWidget(title, 1);
  auto* close = new AppIconButton(AppIconKind::close, QStringLiteral("关闭"), [this] { dismiss(); },
                                  body);
  close->setObjectName(QStringLiteral("pickerClose"));
  header->addWidget(close);
  column->addLayout(header);
  column->addWidget(textLabel(QStringLiteral("选择共享内容，并设置是否分享系统声音、画质与帧率。"),
                              "bodyMedium", body, "muted"));

  // Tab 0 lists screens and tab 1 lists windows, matching the mapping in _onTabChanged.
  tabs_ = new QTabBar(body);
  tabs_->setObjectName(QStringLiteral("pickerTabs"));
  tabs_->addTab(QStringLiteral("整个屏幕"));
  tabs_->addTab(QStringLiteral("窗口"));
  tabs_->setExpanding(false);
  tabs_->setDrawBase(false);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { _onTabChanged(index); });
  column->addWidget(tabs_);

  auto* spinner = new QProgressBar(body);
  // A range of 0 to 0 makes the bar an indeterminate busy indicator.
  spinner->setRange(0, 0);  // busy
  spinner->setTextVisible(false);
  spinner->setMaximumHeight(4);
  spinner_ = spinner;
  column->addWidget(spinner_);
  empty_ = textLabel(QString(), "bodyMedium", body, "muted");
  empty_->setAlignment(Qt::AlignCenter);
  // The empty label and the scroll area both stretch; _buildSourceGrid shows at most one of them.
  column->addWidget(empty_, 1);
  scroll_ = new QScrollArea(body);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_ = new ScreenShareSourceGrid(capturer_.get(), scroll_);
  scroll_->setWidget(grid_);
  column->addWidget(scroll_, 1);

  column->addWidget(textLabel(QStringLiteral("画质与帧率"), "titleSmall", body));
  auto* chips = new QGridLayout;
  chips->setSpacing(8);
  // Chips are laid out three to a row; each tier's integer value is stored in the "tier" property
  // so render can match it to quality_.
  const QList<ScreenShareQuality> tiers = ScreenShareQualityX::available(allowOriginal);
  for (qsizetype i = 0; i < tiers.size(); ++i) {
    const ScreenShareQuality tier = tiers[i];
    auto* chip = new QualityChip(ScreenShareQualityX::choiceLabel(tier), body);
    chip->setProperty("tier", int(tier));
    // A click toggles the checkable chip, but render then resets every chip to match quality_, so
    // clicking the chosen chip leaves it checked.
    connect(chip, &QAbstractButton::clicked, this, [this, tier] {
      quality_ = tier;
      render();
    });
    chips_ << chip;
    chips->addWidget(chip, int(i / 3), int(i % 3));
  }
  column->addLayout(chips);
  // The hint appears only when the original tier is withheld.
  if (!allowOriginal) {
    auto* hint = textLabel(QStringLiteral("原画 60 帧（10M / 20M）需管理员在后台开通权限。"),
                           "bodySmall", body, "muted");
    hint->setObjectName(QStringLiteral("pickerOriginalHint"));
    column->addWidget(hint);
  }

  auto* audioRow = new QHBoxLayout;
  auto* speaker = new GlyphView(ShareGlyph::speakerMuted, body);
  speaker->setObjectName(QStringLiteral("pickerSpeaker"));
  audioRow->addWidget(speaker);
  auto* audioTexts = new QVBoxLayout;
  audioTexts->setSpacing(2);
  audioTexts->addWidget(textLabel(QStringLiteral("同时分享系统声音"), "bodyLarge", body));
  audioTexts->addWidget(textLabel(QStringLiteral("开启后尝试捕获电脑播放的声音（部分环境可能不可用）。"),
                                  "bodySmall", body, "muted"));
  audioRow->addLayout(audioTexts, 1);
  audioSwitch_ = new ShareSwitch(body);
  audioSwitch_->setObjectName(QStringLiteral("pickerAudio"));
  audioSwitch_->setAccessibleName(QStringLiteral("同时分享系统声音"));
  connect(audioSwitch_, &QAbstractButton::toggled, this, [this, speaker](bool on) {
    captureAudio_ = on;
    speaker->setGlyph(on ? ShareGlyph::speakerLoud : ShareGlyph::speakerMuted);
  });
  audioRow->addWidget(audioSwitch_);
  column->addLayout(audioRow);
  // setChecked emits toggled only on a change, so an initial false emits nothing; the next line
  // sets the glyph in both cases.
  audioSwitch_->setChecked(captureAudio_);
  speaker->setGlyph(captureAudio_ ? ShareGlyph::speakerLoud : ShareGlyph::speakerMuted);

  errorLabel_ = textLabel(QString(), "bodySmall", body, "error");
  errorLabel_->setObjectName(QStringLiteral("pickerError"));
  column->addWidget(errorLabel_);
  return body;
}

std::optional<QString> ScreenSharePickerDialog::selectedId() const {
  if (!selected_) return std::nullopt;
  return selected_->id;
}

QList<ScreenShareSourceTile*> ScreenSharePickerDialog::tiles() const {
  return grid_->tiles();
}

bool ScreenSharePickerDialog::showsSpinner() const {
  // isHidden reports the flag even before the dialog is shown, unlike isVisible.
  return !spinner_->isHidden();
}

QString ScreenSharePickerDialog::emptyText() const {
  // An empty string is returned while the label is hidden.
  return empty_->isHidden() ? QString() : empty_->text();
}

void ScreenSharePickerDialog::putSource(const DesktopSource& source) {
  for (DesktopSource& known : sources_) {
    if (known.id == source.id) {
      known = source;
      return;
    }
  }
  sources_ << source;
}

void ScreenSharePickerDialog::_loadSources() {
  detached(_loadSourcesTask(), "share sources");
}

QCoro::Task<void> ScreenSharePickerDialog::_loadSourcesTask() {
  // The dialog can be destroyed during the await; self is checked before any member is touched
  // afterwards.
  QPointer<ScreenSharePickerDialog> self(this);
  // Each load increments the epoch, and a result whose epoch is no longer current is dropped. For
  // example, switching to windows while screens load gives the screens load epoch 1 and the
  // windows load epoch 2, so the screens result is discarded.
  const quint64 epoch = ++loadEpoch_;
  loading_ = true;
  error_.reset();
  render();
  const QList<DesktopSourceType> types{sourceType_};
  // A local copy of the shared pointer keeps the capturer alive across the await.
  const auto capturer = capturer_;
  std::exception_ptr failure;
  QList<DesktopSource> found;
  try {
    // A missing capturer goes through the same failure path as an enumeration error.
    if (!capturer)
      throw livekit::LiveKitError(livekit::LiveKitError::Code::unsupported,
                                  QStringLiteral("没有可用的屏幕捕获"));
    found = co_await capturer->sources(types);
  } catch (...) {
    // The exception is kept and handled only after checking that the dialog is still open and the
    // load is still current.
    failure = std::current_exception();
  }
  if (!self || self->isClosed() || epoch != loadEpoch_) co_return;
  if (failure) {
    loading_ = false;
    error_ = QStringLiteral("无法枚举可共享画面：") + deviceFailureDetail(failure);
    render();
    co_return;
  }
  // The timer is created on the first successful load and restarted on later ones; each tick
  // refreshes whatever type is current at that moment.
  if (!refreshTimer_) {
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshInterval);
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
      // The changes come back as notifications.
      if (capturer_) detached(capturer_->refresh({sourceType_}), "share sources refresh");
    });
  }
  refreshTimer_->start();
  // The list is replaced by the fresh results, which also drops sources of the other type.
  sources_.clear();
  for (const DesktopSource& s : found) putSource(s);
  // An existing selection is kept; otherwise the first source found is preselected. A tab change
  // clears the selection, so the new tab starts on its first source.
  if (!selected_ && !found.isEmpty()) selected_ = found.first();
  loading_ = false;
  render();
}

void ScreenSharePickerDialog::_onTabChanged(int index) {
  // Any index other than 1 means screens; choosing the current type again returns without
  // reloading.
  const DesktopSourceType type = index == 1 ? DesktopSourceType::window : DesktopSourceType::screen;
  if (type == sourceType_) return;
  sourceType_ = type;
  selected_.reset();
  _loadSources();
}

void ScreenSharePickerDialog::_buildSourceGrid() {
  QList<DesktopSource> shown;
  for (const DesktopSource& s : std::as_const(sources_))
    if (s.type == sourceType_) shown << s;
  // The spinner shows only while loading with no known sources at all, so refreshes keep the
  // current tiles on screen.
  const bool waiting = loading_ && sources_.isEmpty();
  spinner_->setVisible(waiting);
  const bool none = !waiting && shown.isEmpty();
  empty_->setText(sourceType_ == DesktopSourceType::screen ? QStringLiteral("未检测到显示器")
                                                           : QStringLiteral("未检测到可共享窗口"));
  empty_->setVisible(none);
  scroll_->setVisible(!waiting && !none);
  // A tap selects the source and clears any earlier error.
  grid_->setSources(shown, sourceType_, selectedId(), [this](const DesktopSource& s) {
    selected_ = s;
    error_.reset();
    render();
  });
}

void ScreenSharePickerDialog::render() {
  // A closed dialog skips rendering, since it can still receive calls before it is deleted.
  if (isClosed()) return;
  _buildSourceGrid();
  for (QAbstractButton* chip : std::as_const(chips_))
    chip->setChecked(chip->property("tier").toInt() == int(quality_));
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
}

void ScreenSharePickerDialog::_confirm() {
  if (!selected_) {
    error_ = QStringLiteral("请先选择要共享的屏幕或窗口");
    render();
    return;
  }
  // The quality, audio flag and source id travel in a QVariant that showAppDialog reads back as a
  // ScreenShareStartRequest.
  finish(QVariant::fromValue(ScreenShareStartRequest{quality_, captureAudio_, selected_->id}));
}

QCoro::Task<std::optional<ScreenShareStartRequest>> showScreenSharePicker(
    QWidget* context, std::shared_ptr<livekit::DesktopCapturer> capturer, bool allowOriginal,
    bool initialCaptureAudio, ScreenShareQuality initialQuality) {
  // A starting tier that is not in the available list for allowOriginal falls back to standard.
  const ScreenShareQuality quality =
      ScreenShareQualityX::available(allowOriginal).contains(initialQuality)
          ? initialQuality
          : ScreenShareQuality::standard;
  // The dialog is sized from the context's top-level window; with no context it is sized for
  // 1280×720.
  QWidget* window = context ? context->window() : nullptr;
  auto* dialog = new ScreenSharePickerDialog(std::move(capturer), quality, initialCaptureAudio,
                                             allowOriginal,
                                             window ? window->size() : QSize(1280, 720));
  co_return co_await showAppDialog<ScreenShareStartRequest>(context, dialog);
}

}  // namespace qorvel
