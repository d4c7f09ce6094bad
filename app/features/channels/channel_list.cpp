#include "features/channels/channel_list.h"

#include "features/channels/workspace_controller.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qorvel {
namespace {

// A row that tells a double click from a click.
class PlaceholderRow : public QPushButton {
 public:
  PlaceholderRow(const QString& text, std::function<void()> onClick, std::function<void()> onDouble,
                 QWidget* parent)
      : QPushButton(text, parent), onDouble_(std::move(onDouble)) {
    setProperty("variant", QStringLiteral("text"));
    connect(this, &QPushButton::clicked, this, std::move(onClick));
  }

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { onDouble_(); }

 private:
  std::function<void()> onDouble_;
};

}  // namespace

ChannelList::ChannelList(WorkspaceController& workspace, ChannelListForm form, bool navigateToRoute,
                         QWidget* parent)
    : QWidget(parent), workspace_(workspace), form_(form), navigateToRoute_(navigateToRoute) {
  setObjectName(QStringLiteral("ChannelList"));
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(8, 8, 8, 24);
  rows_->setSpacing(2);
  connect(&workspace_, &WorkspaceController::listChanged, this, &ChannelList::rebuild);
  connect(&workspace_, &WorkspaceController::selectionChanged, this, &ChannelList::rebuild);
  rebuild();
}

void ChannelList::rebuild() {
  delete body_;
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  if (const CommunitySummary* community = workspace_.selectedCommunity()) {
    for (const Channel& channel : community->channels) {
      const bool text = channel.type == QStringLiteral("text");
      auto* row = new PlaceholderRow(
          (text ? QStringLiteral("# ") : QStringLiteral("◉ ")) + channel.name,
          [this, channel] { workspace_.focusChannel(channel); },
          [this, channel] {
            if (channel.type == QStringLiteral("text")) return;
            workspace_.enterChannel(channel, navigateToRoute_ || !workspace_.desktopWindow());
          },
          body_);
      row->setObjectName(QStringLiteral("channelRow-") + channel.id);
      column->addWidget(row);
    }
  }
  column->addStretch(1);
  rows_->addWidget(body_);
}

}  // namespace qorvel
