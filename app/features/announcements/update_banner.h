#pragma once

#include "core/announcements/update_check.h"
#include "platform/state/state.h"

#include <QWidget>

#include <optional>

namespace qorvel {

class DownloadButton;
class PaintedText;

// The card offering an optional update; zero size when there is none, while checking, after a
// failed check, and while the update is required (the gate shows then).
class UpdateBanner : public QWidget {
  Q_OBJECT
 public:
  explicit UpdateBanner(state::Container& container, QWidget* parent = nullptr);

  const std::optional<UpdateCheckResult>& result() const { return result_; }
  DownloadButton* downloadButton() const { return button_; }
  PaintedText* titleText() const { return title_; }
  PaintedText* notesText() const { return notes_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void showResult(std::optional<UpdateCheckResult> result);
  QRect cardRect() const;

  state::Container& container_;
  std::optional<UpdateCheckResult> result_;
  PaintedText* title_;
  PaintedText* notes_;
  DownloadButton* button_;
  state::Subscription subscription_;
};

}  // namespace qorvel
