/*
 * Tests the in-window dialog layer: confirmation dialogs, typed dialogs, sheets, dismissal,
 * stacking and geometry. The fixture shows an active window containing a line edit, and dialogs
 * open over it through a per-window layer. Each result arrives asynchronously through
 * `storeResult` into an optional, and tests spin the event loop until it is set. Confirmations
 * resolve to a bool, while typed dialogs resolve to an optional value that stays empty when
 * dismissed. The fixture tears the window down before the stored results go away.
 */
#include "design_system/overlay/app_confirm_dialog.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_sheet.h"
#include "design_system/widgets/app_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/app/support/task_result.h"

namespace qorvel {
namespace {

class DialogTest : public ::testing::Test {
 protected:
  // The window must be shown and active so focus and key clicks reach the dialogs.
  DialogTest() {
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    underneath = new QLineEdit(window.get());
    underneath->setGeometry(10, 10, 200, 30);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  ~DialogTest() override {
    // A confirmation still open resolves once its window goes; let that
    // happen while `result` is alive.
    window.reset();
    if (confirmOpened) {
      EXPECT_TRUE(waitForResult());
    }
  }

  // Sets the flag so the destructor waits for the outcome. Returns the layer's top dialog, or null
  // if no layer was created.
  AppDialog* openConfirm() {
    confirmOpened = true;
    test::storeResult(
        showAppConfirmDialog(window.get(), QStringLiteral("删除频道"),
                             QStringLiteral("确定要删除「闲聊」吗？"), QStringLiteral("删除")),
        &result);
    AppDialogLayer* layer = AppDialogLayer::existing(window.get());
    EXPECT_NE(layer, nullptr);
    return layer ? layer->topDialog() : nullptr;
  }

  template <typename T>
  static T* button(AppDialog* dialog, const QString& label) {
    for (T* b : dialog->findChildren<T*>()) {
      if (b->accessibleName() == label) return b;
    }
    return nullptr;
  }

  bool waitForResult() {
    return QTest::qWaitFor([&] { return result.has_value(); }, 5000);
  }

  std::unique_ptr<QWidget> window;
  QLineEdit* underneath;
  std::optional<bool> result;
  bool confirmOpened = false;
};

TEST(AppSheetTest, ASheetsTitleAndLineAreShownAsTheyAreNeverAsMarkup) {
  // Titles carry names other users chose.
  const AppSheet sheet = makeAppSheet(QStringLiteral("sheet"), QStringLiteral("<b>闲聊</b> <img src=x>"),
                                      QStringLiteral("<i>已加入</i>"));
  // The test owns the dialog and body returned in the sheet and deletes them at the end.
  std::unique_ptr<AppDialog> dialog(sheet.dialog);
  std::unique_ptr<QWidget> body(sheet.body);
  EXPECT_TRUE(dialog->bottomSheet());
  EXPECT_EQ(dialog->objectName(), "sheet");
  for (QLabel* label : {sheet.title, sheet.subtitle}) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(sheet.title->text(), "<b>闲聊</b> <img src=x>");
  EXPECT_EQ(sheet.subtitle->property("tone").toString(), "muted");
  EXPECT_EQ(sheet.rows->parentWidget(), body.get());
  // The rows layout starts with the header as its only item.
  EXPECT_EQ(sheet.rows->count(), 1) << "the header only, until rows are added";
}

TEST_F(DialogTest, ConfirmShowsTitleMessageAndBothActionsInOrder) {
  AppDialog* dialog = openConfirm();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), QStringLiteral("删除频道"));
  EXPECT_EQ(dialog->message(), QStringLiteral("确定要删除「闲聊」吗？"));
  auto* cancel = button<AppTextButton>(dialog, QStringLiteral("取消"));
  auto* danger = button<AppButton>(dialog, QStringLiteral("删除"));
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(danger, nullptr);
  EXPECT_EQ(danger->variant(), AppButtonVariant::danger);
  // Cancel must sit to the left of the danger action.
  EXPECT_LT(cancel->geometry().x(), danger->geometry().x());
  EXPECT_FALSE(result.has_value());
}

TEST_F(DialogTest, ConfirmIsTrueOnlyForTheDangerButton) {
  AppDialog* dialog = openConfirm();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(button<AppButton>(dialog, QStringLiteral("删除")), Qt::LeftButton);
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(result, true);
  // Once the last dialog closes, the layer hides.
  EXPECT_FALSE(AppDialogLayer::existing(window.get())->isVisible());
}

TEST_F(DialogTest, ConfirmIsFalseForCancel) {
  AppDialog* dialog = openConfirm();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(button<AppTextButton>(dialog, QStringLiteral("取消")), Qt::LeftButton);
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(result, false);
}

TEST_F(DialogTest, ClickOutsideClosesWithoutResult) {
  AppDialog* dialog = openConfirm();
  ASSERT_NE(dialog, nullptr);
  AppDialogLayer* layer = AppDialogLayer::existing(window.get());
  // The scrim covers the screen under it.
  QWidget* hit = window->childAt(QPoint(20, 20));
  EXPECT_TRUE(hit == layer || layer->isAncestorOf(hit));
  // A click on the dialog itself changes nothing.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(dialog->isClosed());
  // A click on the scrim dismisses the dialog, which counts as false for a confirmation.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(result, false);

  // The outer optional says whether the dialog resolved, and the inner one holds its value.
  // Dismissal leaves the inner one empty.
  std::optional<std::optional<QString>> outcome;
  test::storeResult(showAppDialog<QString>(window.get(), new AppDialog(QStringLiteral("t"))),
                    &outcome);
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(790, 590));
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
  EXPECT_FALSE(outcome->has_value());
}

TEST_F(DialogTest, EscapeGivesFalseLikeCancel) {
  AppDialog* dialog = openConfirm();
  ASSERT_NE(dialog, nullptr);
  QWidget* focus = QApplication::focusWidget();
  // Escape goes to the focused widget if it is inside the dialog, otherwise to the dialog itself.
  QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(result, false);
}

TEST_F(DialogTest, ClosingTheWindowResolvesFalse) {
  ASSERT_NE(openConfirm(), nullptr);
  // Destroying the window resolves an open confirmation as false.
  window.reset();
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(result, false);
}

TEST_F(DialogTest, NoContextMeansNoDialogAndFalse) {
  // With no parent window no dialog is shown, and the result is false at once.
  test::storeResult(showAppConfirmDialog(nullptr, QStringLiteral("t"), QStringLiteral("m"),
                                         QStringLiteral("删除")),
                    &result);
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(result, false);
}

TEST_F(DialogTest, TypedResultAndEditorsReleasedAfterClose) {
  auto* dialog = new AppDialog(QStringLiteral("重命名"));
  auto* editor = new QLineEdit;
  dialog->setBody(editor);
  QPointer<QLineEdit> watch(editor);
  dialog->addAction(new AppButton(QStringLiteral("保存"),
                                  [dialog, editor] { dialog->finish(editor->text().trimmed()); }));
  std::optional<std::optional<QString>> outcome;
  test::storeResult(showAppDialog<QString>(window.get(), dialog), &outcome);
  // The editor gets the keyboard when the dialog opens.
  EXPECT_EQ(QApplication::focusWidget(), editor);
  editor->setText(QStringLiteral("  新名字 "));
  QTest::mouseClick(dialog->findChild<AppButton*>(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
  EXPECT_EQ(*outcome, std::optional<QString>(QStringLiteral("新名字")));
  // The editor is deleted after the dialog closes, which the guarded pointer turning null
  // confirms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 5000));
}

TEST_F(DialogTest, AWindowGoneRightAfterADialogFinishedTakesTheClosedDialogQuietly) {
  auto* dialog = new AppDialog(QStringLiteral("1"));
  QPointer<AppDialog> watch(dialog);
  std::optional<std::optional<int>> outcome;
  test::storeResult(showAppDialog<int>(window.get(), dialog), &outcome);
  // Finishing only schedules deletion, so the dialog still exists until the window is destroyed
  // right after. The outcome must still arrive.
  dialog->finish(3);
  ASSERT_FALSE(watch.isNull());  // closed, its deletion still pending
  window.reset();
  EXPECT_TRUE(watch.isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
}

TEST_F(DialogTest, StackedDialogsCloseTopFirst) {
  std::optional<std::optional<int>> first, second;
  test::storeResult(showAppDialog<int>(window.get(), new AppDialog(QStringLiteral("1"))), &first);
  test::storeResult(showAppDialog<int>(window.get(), new AppDialog(QStringLiteral("2"))), &second);
  AppDialogLayer* layer = AppDialogLayer::existing(window.get());
  ASSERT_EQ(layer->dialogs().size(), 2);
  // An outside click dismisses only the top dialog. The lower one stays open and the layer stays
  // visible.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 5000));
  EXPECT_FALSE(first.has_value());
  EXPECT_TRUE(layer->isVisible());
  // Finishing the remaining dialog gives the first result 7 and hides the layer.
  layer->topDialog()->finish(7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
  EXPECT_EQ(*first, std::optional<int>(7));
  EXPECT_FALSE(layer->isVisible());
}

TEST_F(DialogTest, NonDismissibleDialogIgnoresOutsideClicksAndEscape) {
  auto* dialog = new AppDialog(QStringLiteral("必须选择"));
  dialog->setDismissible(false);
  std::optional<std::optional<bool>> outcome;
  test::storeResult(showAppDialog<bool>(window.get(), dialog), &outcome);
  QTest::mouseClick(AppDialogLayer::existing(window.get()), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(dialog, Qt::Key_Escape);
  // Lets any queued handling of the click and key run before checking that nothing resolved.
  QCoreApplication::processEvents();
  EXPECT_FALSE(outcome.has_value());
  dialog->finish(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
}

TEST_F(DialogTest, LayerFollowsTheWindowSize) {
  ASSERT_NE(openConfirm(), nullptr);
  AppDialogLayer* layer = AppDialogLayer::existing(window.get());
  window->resize(1000, 700);
  QCoreApplication::processEvents();
  // The layer must cover the resized window, and the dialog must stay centred within 2 px of (500,
  // 350).
  EXPECT_EQ(layer->geometry(), window->rect());
  const QRect box = layer->topDialog()->geometry();
  EXPECT_NEAR(box.center().x(), 500, 2);
  EXPECT_NEAR(box.center().y(), 350, 2);
}

}  // namespace
}  // namespace qorvel
