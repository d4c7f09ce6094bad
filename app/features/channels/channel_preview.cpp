/*
 * Builds the channel preview card and the two places it is shown. ChannelPreviewBody draws the
 * header and a spinner at once, then runs the given loader in a detached coroutine. When the
 * loader finishes it swaps the spinner for either the loaded details or an error line, and emits
 * settled in both cases. ChannelPreviewPane centres a full-size body in the desktop content and
 * enters the channel through the workspace. showVoiceChannelPreview puts a compact body in a
 * scrolling bottom sheet whose enter action closes the sheet first.
 */
#include "features/channels/channel_preview.h"

#include "base/async/detached.h"
#include "core/api/api_providers.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/styled_label.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "features/channels/channel_list_rules.h"
#include "features/channels/workspace_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// Any type other than exactly "text" counts as voice here, which decides the glyph, the online row
// and the enter button.
bool isText(const Channel& channel) { return channel.type == QStringLiteral("text"); }

// The rounded square in the primary container colour with the channel's kind.
class PreviewGlyph : public QWidget {
 public:
  PreviewGlyph(bool text, int size, QWidget* parent) : QWidget(parent), text_(text) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    // The corner radius is a quarter of the side, and the icon fills the middle half. For a 64
    // square that is radius 16 and a 32-pixel icon inset 16 on each side.
    p.drawRoundedRect(QRectF(rect()), width() / 4.0, width() / 4.0);
    const qreal edge = width() * 0.5;
    paintAppIcon(p, text_ ? AppIconKind::hash : AppIconKind::soundWave,
                 QRectF((width() - edge) / 2, (height() - edge) / 2, edge, edge),
                 c.onPrimaryContainer);
  }

 private:
  bool text_;
};

class PreviewIcon : public QWidget {
 public:
  PreviewIcon(AppIconKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintAppIcon(p, kind_, QRectF(rect()), elementColors(this).onSurfaceVariant);
  }

 private:
  AppIconKind kind_;
};


}  // namespace

PreviewEnterButton previewEnterButton(const Channel& channel) {
  // Text channels always get an enabled button. A locked voice channel is disabled only when the
  // role fails isCommunityManager, so managers still get the join button.
  if (isText(channel)) return {AppIconKind::chat, QStringLiteral("进入文字频道"), true};
  if (channel.voiceLocked && !isCommunityManager(channel.communityRole))
    return {AppIconKind::lock, QStringLiteral("频道已锁定"), false};
  return {AppIconKind::headphones, QStringLiteral("加入语音"), true};
}

QString previewAccessLine(const Channel& channel) {
  QStringList parts;
  // Each flag adds its own phrase in this order. Locked plus password gives both phrases joined by
  // a middle dot; neither gives an empty string, which showLoaded reads as no access line.
  if (channel.voiceLocked) parts << QStringLiteral("频道已锁定");
  if (channel.hasPassword) parts << QStringLiteral("需要密码才能加入");
  return parts.join(QStringLiteral(" · "));
}

ChannelPreviewBody::ChannelPreviewBody(Channel channel, Loader load, std::function<void()> enter,
                                       bool compact, QWidget* parent)
    : QWidget(parent), channel_(std::move(channel)), compact_(compact) {
  setObjectName(QStringLiteral("channelPreviewBody"));
  auto* column = new QVBoxLayout(this);
  // The compact sheet uses margins of 20/16/20/20 with spacing 12; the full pane uses 32 on all
  // sides with spacing 16.
  column->setContentsMargins(compact ? 20 : 32, compact ? 16 : 32, compact ? 20 : 32,
                             compact ? 20 : 32);
  column->setSpacing(compact ? 12 : 16);

  auto* header = new QHBoxLayout;
  header->setSpacing(16);
  header->addWidget(new PreviewGlyph(isText(channel_), compact ? 48 : 64, this));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  titles->addStretch(1);
  QLabel* name = styledLabel(channel_.name, compact ? "titleMedium" : "titleLarge", nullptr, this);
  name->setObjectName(QStringLiteral("previewName"));
  name->setWordWrap(true);
  titles->addWidget(name);
  titles->addWidget(styledLabel(isText(channel_) ? QStringLiteral("文字频道") : QStringLiteral("语音频道"),
                                "bodySmall", "muted", this));
  titles->addStretch(1);
  header->addLayout(titles, 1);
  column->addLayout(header);

  // details_ is the slot the async result fills. Until then it holds only the spinner row, kept in
  // spinner_ so showLoaded or showFailed can delete it.
  details_ = new QVBoxLayout;
  details_->setSpacing(10);
  auto* spinnerRow = new QWidget(this);
  auto* spinnerLayout = new QHBoxLayout(spinnerRow);
  spinnerLayout->setContentsMargins(0, 8, 0, 8);
  auto* spinner = new AppProgressSpinner(28, 3, spinnerRow);
  spinnerLayout->addStretch(1);
  spinnerLayout->addWidget(spinner);
  spinnerLayout->addStretch(1);
  spinner_ = spinnerRow;
  spinner_->setObjectName(QStringLiteral("previewSpinner"));
  details_->addWidget(spinner_);
  column->addLayout(details_);

  const PreviewEnterButton look = previewEnterButton(channel_);
  // When the button is disabled it gets an empty action instead of `enter`.
  enter_ = new AppButton(look.label, look.enabled ? std::move(enter) : std::function<void()>{},
                         AppButtonVariant::primary, this);
  enter_->setObjectName(QStringLiteral("previewEnterButton"));
  enter_->setButtonIcon(appIcon(look.icon));
  column->addWidget(enter_);
  QLabel* hint = styledLabel(kPreviewHint, "bodySmall", "muted", this);
  hint->setObjectName(QStringLiteral("previewHint"));
  hint->setAlignment(Qt::AlignHCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);

  // The load outlives this constructor, so the coroutine takes the loader and a QPointer by value.
  // If the body is destroyed first, the pointer reads null and nothing is touched. An exception
  // from the loader is swallowed and shown as the failure state.
  QPointer<ChannelPreviewBody> self(this);
  detached(
      [](QPointer<ChannelPreviewBody> self, Loader load) -> QCoro::Task<void> {
        std::optional<ChannelPreview> preview;
        try {
          preview = co_await load();
        } catch (...) {
        }
        if (!self) co_return;
        if (preview) {
          self->showLoaded(*preview);
        } else {
          self->showFailed();
        }
      }(self, std::move(load)),
      "channel preview");
}

QList<QPair<QString, QString>> ChannelPreviewBody::infoRows() const { return rows_; }

QString ChannelPreviewBody::description() const {
  return description_ ? description_->text() : QString();
}

QString ChannelPreviewBody::accessLine() const { return access_ ? access_->text() : QString(); }

// Replaces the spinner with an error line, which leaves the description, access line and info rows
// empty.
void ChannelPreviewBody::showFailed() {
  delete spinner_;
  spinner_ = nullptr;
  phase_ = Phase::failed;
  QLabel* error = styledLabel(QStringLiteral("暂时无法加载频道详情"), "bodyMedium", "error", this);
  error->setObjectName(QStringLiteral("previewError"));
  details_->addWidget(error);
  emit settled();
}

void ChannelPreviewBody::showLoaded(const ChannelPreview& preview) {
  delete spinner_;
  spinner_ = nullptr;
  phase_ = Phase::loaded;
  // Emptiness is tested on the trimmed text, so a whitespace-only description shows the muted
  // placeholder. Any other description is shown untrimmed in the normal colour.
  const QString text = preview.description.trimmed();
  description_ = styledLabel(text.isEmpty() ? QStringLiteral("暂无频道简介") : preview.description,
                             "bodyMedium", text.isEmpty() ? "muted" : nullptr, this);
  description_->setObjectName(QStringLiteral("previewDescription"));
  description_->setWordWrap(true);
  details_->addWidget(description_);
  auto* divider = new QFrame(this);
  divider->setProperty("divider", true);
  divider->setFixedHeight(1);
  details_->addWidget(divider);
  addInfoRow(AppIconKind::group, QStringLiteral("所属服务器"), preview.communityName);
  addInfoRow(AppIconKind::person, QStringLiteral("频道主"), preview.ownerName);
  addInfoRow(AppIconKind::group, QStringLiteral("服务器成员"),
             QString::number(preview.memberCount) + QStringLiteral(" 人"));
  // Only voice channels get the online row; a missing online count shows as 0.
  if (!isText(channel_)) {
    addInfoRow(AppIconKind::soundWave, QStringLiteral("当前在线"),
               QString::number(preview.onlineCount.value_or(0)) + QStringLiteral(" 人在语音中"));
  }
  // The access line comes from the channel passed in, not from the loaded preview. A label is made
  // only when the line is non-empty, so accessLine() stays empty otherwise.
  const QString access = previewAccessLine(channel_);
  if (!access.isEmpty()) {
    access_ = styledLabel(access, "bodySmall", "warning", this);
    access_->setObjectName(QStringLiteral("previewAccess"));
    details_->addWidget(access_);
  }
  emit settled();
}

// Each row has an icon, a 96-pixel muted key that lines the values up in one column, and a bold
// wrapping value. The same pair is recorded in rows_ for infoRows().
void ChannelPreviewBody::addInfoRow(AppIconKind icon, const QString& name, const QString& value) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(new PreviewIcon(icon, this));
  QLabel* key = styledLabel(name, "bodyMedium", "muted", this);
  key->setFixedWidth(96);
  row->addWidget(key);
  QLabel* shown = styledLabel(value, "bodyMedium", nullptr, this);
  shown->setProperty("emphasis", "bold");
  shown->setWordWrap(true);
  row->addWidget(shown, 1);
  details_->addLayout(row);
  rows_.append({name, value});
}

ChannelPreviewPane::ChannelPreviewPane(WorkspaceController& workspace, const Channel& channel,
                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ChannelPreviewPane"));
  auto api = workspace.container().read(apiClientProvider);
  // The workspace is held by QPointer, so an enter after it is gone does nothing. The loader holds
  // the API client and the id by value.
  QPointer<WorkspaceController> guard(&workspace);
  auto enter = [guard, channel] {
    if (guard) guard->enterChannel(channel, false);
  };
  const QString id = channel.id;
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  body_ = new ChannelPreviewBody(
      channel, [api, id]() { return api->channelPreview(id); }, enter, false, this);
  body_->setMaximumWidth(560);
  auto* column = new QVBoxLayout;
  column->addStretch(1);
  column->addWidget(body_);
  column->addStretch(1);
  // Stretches of 1, 100 and 1 around the column, together with the vertical stretches, keep the
  // body centred up to its 560-pixel maximum.
  outer->addStretch(1);
  outer->addLayout(column, 100);
  outer->addStretch(1);
}

AppDialog* showVoiceChannelPreview(QWidget* context, state::Container& container,
                                   const Channel& channel, std::function<void()> enter) {
  auto* sheet = new AppDialog;
  sheet->setObjectName(QStringLiteral("channelPreviewSheet"));
  sheet->setBottomSheet(true);
  auto api = container.read(apiClientProvider);
  const QString id = channel.id;
  QPointer<AppDialog> guard(sheet);
  // The body is made without a parent and handed to the sheet through the scroll area. Enter first
  // dismisses the sheet through a QPointer, which reads null once the sheet is gone, then runs the
  // caller's action if one was given.
  auto* body = new ChannelPreviewBody(
      channel, [api, id]() { return api->channelPreview(id); },
      [guard, enter = std::move(enter)] {
        if (guard) guard->dismiss();
        if (enter) enter();
      },
      true);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(body);
  // sizeHint is read while the body is still loading, so this minimum covers the header, spinner
  // and button, capped at 520.
  scroll->setMinimumHeight(qMin(body->sizeHint().height(), 520));
  sheet->setBody(scroll);
  // Presenting runs detached, so the sheet is returned before it is shown or dismissed.
  detached(presentAppDialog(context, sheet), "channel preview sheet");
  return sheet;
}

}  // namespace qorvel
