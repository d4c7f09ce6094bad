#pragma once

namespace qorvel {

enum class CloseAction { hideToTray, quit };

// The close dialog's answer; remember is the do-not-ask-again box.
struct CloseDialogResult {
  CloseAction action = CloseAction::hideToTray;
  bool remember = false;
};

}  // namespace qorvel
