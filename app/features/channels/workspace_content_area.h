#pragma once

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace qorvel {

// The desktop content area: one content at a time, known by an identity. A new
// identity builds new content and cross-fades to it; the same one keeps it.
class WorkspaceContentArea : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 220;

  explicit WorkspaceContentArea(QWidget* parent = nullptr);

  // Builds the content through `build` (given its parent) unless `identity` is shown.
  void showContent(const QString& identity, const std::function<QWidget*(QWidget*)>& build);

  const QString& identity() const { return identity_; }
  QWidget* content() const { return current_; }
  bool fading() const { return fade_.state() == QAbstractAnimation::Running; }
  // Ends a running fade at once (screenshots).
  void finishFade();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place(qreal progress);
  void endFade();

  QString identity_;
  QPointer<QWidget> current_;
  QPointer<QWidget> outgoing_;
  QVariantAnimation fade_;
};

}  // namespace qorvel
