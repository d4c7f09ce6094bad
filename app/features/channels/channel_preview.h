#pragma once

#include "core/models/channel.h"
#include "core/models/channel_preview.h"
#include "design_system/widgets/app_icons.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qorvel {

class AppButton;
class AppDialog;
class WorkspaceController;

// The preview's enter button for a channel.
struct PreviewEnterButton {
  AppIconKind icon;
  QString label;
  bool enabled;
};
PreviewEnterButton previewEnterButton(const Channel& channel);
// The line under the details of a locked or password-protected channel; empty otherwise.
QString previewAccessLine(const Channel& channel);

inline const QString kPreviewHint =
    QStringLiteral("提示：未加入时双击可直接加入；已在语音中时单击即可进入");

// A channel's card before entering it: header, the loaded details, the enter button. It
// loads once, when made, and shows that one result for its whole life.
class ChannelPreviewBody : public QWidget {
  Q_OBJECT

 public:
  enum class Phase { loading, failed, loaded };
  using Loader = std::function<QCoro::Task<ChannelPreview>()>;

  ChannelPreviewBody(Channel channel, Loader load, std::function<void()> enter, bool compact,
                     QWidget* parent = nullptr);

  Phase phase() const { return phase_; }
  const Channel& channel() const { return channel_; }
  AppButton* enterButton() const { return enter_; }
  // The label–value rows as shown: label, value.
  QList<QPair<QString, QString>> infoRows() const;
  QString description() const;
  QString accessLine() const;

 signals:
  void settled();

 private:
  void showLoaded(const ChannelPreview& preview);
  void showFailed();
  void addInfoRow(AppIconKind icon, const QString& label, const QString& value);

  Channel channel_;
  bool compact_;
  Phase phase_ = Phase::loading;
  QVBoxLayout* details_;
  QWidget* spinner_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* access_ = nullptr;
  QList<QPair<QString, QString>> rows_;
  AppButton* enter_;
};

// The desktop content for a focused channel (`_channelPreviewPane`): the full preview,
// centred, at most 560 wide. Its enter action enters the channel in place.
class ChannelPreviewPane : public QWidget {
  Q_OBJECT

 public:
  ChannelPreviewPane(WorkspaceController& workspace, const Channel& channel,
                     QWidget* parent = nullptr);
  const Channel& channel() const { return body_->channel(); }
  ChannelPreviewBody* body() const { return body_; }

 private:
  ChannelPreviewBody* body_;
};

// Opens the preview sheet over `context`'s window (windows narrower than desktop). Its enter
// action closes the sheet, then runs `enter`.
AppDialog* showVoiceChannelPreview(QWidget* context, state::Container& container,
                                   const Channel& channel, std::function<void()> enter);

}  // namespace qorvel
