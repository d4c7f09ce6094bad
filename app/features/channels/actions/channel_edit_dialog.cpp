/*
 * Builds the channel edit dialog. It has a single-line name field, capped by the editor's max
 * length, and a description editor that cuts itself back to its cap on each change. Each field has
 * a live "n/max" counter below it. One save closure, shared by the button and Enter in the name
 * field, finishes the dialog with a two-string list. The coroutine turns that list back into a
 * ChannelDraft once showAppDialog returns.
 */
#include "features/channels/actions/channel_edit_dialog.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace qorvel {
namespace {

QLabel* counterLabel(QWidget* parent) {
  auto* counter = new QLabel(parent);
  counter->setProperty("textStyle", QStringLiteral("bodySmall"));
  counter->setProperty("tone", QStringLiteral("muted"));
  counter->setAlignment(Qt::AlignRight);
  return counter;
}

// Shows the count against the cap. Example: five characters in the name give "5/32".
void showCount(QLabel* counter, qsizetype length, int max) {
  counter->setText(QString::number(length) + QLatin1Char('/') + QString::number(max));
}

// A plain-text editor that takes no more than `max` characters and grows from `minLines` to
// `maxLines` lines with its text.
class DescriptionEditor : public QPlainTextEdit {
 public:
  DescriptionEditor(int max, int minLines, int maxLines, QWidget* parent)
      : QPlainTextEdit(parent), max_(max), minLines_(minLines), maxLines_(maxLines) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { enforce(); });
    // Sizes the editor before any text is set. An empty document is one block, which is clamped up
    // to minLines.
    fitHeight();
  }

 private:
  // Runs on every text change. The blocker keeps setPlainText from emitting textChanged again and
  // re-entering here. The counter is connected to the same signal later, so it runs after this and
  // reads the already-cut text. Example: pasting to 300 characters with a cap of 255 keeps the
  // first 255 and puts the cursor at the end.
  void enforce() {
    const QString text = toPlainText();
    if (text.size() > max_) {
      // Typing or pasting past the limit keeps the first `max_` characters.
      QSignalBlocker block(this);
      setPlainText(text.left(max_));
      moveCursor(QTextCursor::End);
    }
    fitHeight();
  }
  // Counts laid-out lines per block, at least one per block, and clamps the total to
  // minLines..maxLines. Example: with 2..4, three one-line paragraphs give 3 lines and ten give 4.
  // The height is fixed to that many line spacings plus margins and padding.
  void fitHeight() {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
      lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = qBound(minLines_, lines, maxLines_);
    const int chrome = contentsMargins().top() + contentsMargins().bottom() +
                       int(document()->documentMargin() * 2) + 26;  // the style sheet's padding
    setFixedHeight(fontMetrics().lineSpacing() * shown + chrome);
  }

  int max_;
  int minLines_;
  int maxLines_;
};

}  // namespace

QCoro::Task<std::optional<ChannelDraft>> showChannelEditDialog(QWidget* context, Channel channel) {
  auto* dialog = new AppDialog(QStringLiteral("编辑频道资料"));
  dialog->setObjectName(QStringLiteral("channelEditDialog"));
  dialog->setPreferredWidth(420);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  auto* name = new AppTextField(QStringLiteral("频道名称"), QIcon(), body);
  name->setObjectName(QStringLiteral("channelNameField"));
  // The starting name is also cut to the cap, so the counter never starts above 32.
  name->editor()->setMaxLength(kChannelNameMaxLength);
  name->setText(channel.name.left(kChannelNameMaxLength));
  column->addWidget(name);
  auto* nameCount = counterLabel(body);
  nameCount->setObjectName(QStringLiteral("channelNameCounter"));
  column->addWidget(nameCount);
  auto updateNameCount = [nameCount, name] { showCount(nameCount, name->text().size(), kChannelNameMaxLength); };
  // Using the counter as the context object ends the connection when the label is destroyed.
  QObject::connect(name->editor(), &QLineEdit::textChanged, nameCount, updateNameCount);
  updateNameCount();
  column->addSpacing(12);

  auto* descriptionLabel = new QLabel(QStringLiteral("频道简介"), body);
  descriptionLabel->setProperty("textStyle", QStringLiteral("labelMedium"));
  descriptionLabel->setProperty("tone", QStringLiteral("muted"));
  column->addWidget(descriptionLabel);
  auto* description = new DescriptionEditor(kChannelDescriptionMaxLength, 2, 4, body);
  description->setObjectName(QStringLiteral("channelDescriptionField"));
  description->setPlaceholderText(QStringLiteral("说明这个频道适合聊什么"));
  // The loaded text is cut before it is set. Setting it emits textChanged, so enforce refits the
  // height to the loaded description.
  description->setPlainText(channel.description.left(kChannelDescriptionMaxLength));
  column->addWidget(description);
  auto* descriptionCount = counterLabel(body);
  descriptionCount->setObjectName(QStringLiteral("channelDescriptionCounter"));
  column->addWidget(descriptionCount);
  auto updateDescriptionCount = [descriptionCount, description] {
    showCount(descriptionCount, description->toPlainText().size(), kChannelDescriptionMaxLength);
  };
  QObject::connect(description, &QPlainTextEdit::textChanged, descriptionCount, updateDescriptionCount);
  updateDescriptionCount();
  dialog->setBody(body);

  QPointer<AppDialog> guard(dialog);
  // Does nothing if the dialog is gone or closed, or if the trimmed name is empty, so the dialog
  // stays open. The description may be empty.
  auto save = [guard, name, description] {
    if (!guard || guard->isClosed()) return;
    const QString trimmed = name->text().trimmed();
    if (trimmed.isEmpty()) return;
    // The order name, then description, is what the ChannelDraft below reads back.
    guard->finish(QStringList{trimmed, description->toPlainText().trimmed()});
  };
  name->setOnSubmitted([save](const QString&) { save(); });
  dialog->addAction(new AppTextButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); }));
  auto* saveButton = new AppButton(QStringLiteral("保存"), save, AppButtonVariant::primary);
  saveButton->setObjectName(QStringLiteral("channelEditSave"));
  dialog->addAction(saveButton);

  const std::optional<QStringList> result = co_await showAppDialog<QStringList>(context, dialog);
  // A list of any other size is treated like a dismissal.
  if (!result || result->size() != 2) co_return std::nullopt;
  co_return ChannelDraft{result->at(0), result->at(1)};
}

}  // namespace qorvel
