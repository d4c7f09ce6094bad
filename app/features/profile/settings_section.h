#pragma once

#include "platform/state/state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qorvel {

// What every section of the settings screen reaches: the providers, and the page, whose
// toasts show at its bottom and whose presence every awaited action checks.
struct SettingsContext {
  state::Container& container;
  QPointer<QWidget> page;

  bool pageShown() const { return !page.isNull(); }
  void toast(const QString& text) const;
};

// A titled card: the title in the small title style, then the card holding the content,
// 16 below it. Sections redraw from the providers whenever one of them changes.
class SettingsSection : public QWidget {
  Q_OBJECT

 public:
  SettingsSection(SettingsContext& context, const QString& title, QWidget* parent = nullptr);
  QString title() const;
  virtual void render() {}

 protected:
  QVBoxLayout* content() const { return content_; }
  SettingsContext& context_;

 private:
  QLabel* title_;
  QVBoxLayout* content_;
};

}  // namespace qorvel
