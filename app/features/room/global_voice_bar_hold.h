#pragma once

#include <QObject>

class QWidget;

namespace qorvel {

namespace state {
class Container;
}

// Hides the global voice bar while `page` is visible and the hold is wanted, and gives it back
// when the page hides or goes: the router keeps lower pages alive, so what counts is what is
// shown, not what exists. A child of the page.
class GlobalVoiceBarHold : public QObject {
 public:
  GlobalVoiceBarHold(state::Container& container, QWidget* page, bool wanted = true);
  ~GlobalVoiceBarHold() override;

  void setWanted(bool wanted);
  bool holding() const { return holding_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();

  state::Container& container_;
  QWidget* page_;
  bool wanted_;
  bool holding_ = false;
};

}  // namespace qorvel
