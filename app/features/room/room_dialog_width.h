#pragma once

class QWidget;

namespace qorvel {

// The room's dialogs are the window's width less 48, kept between 240 and 480.
int roomDialogWidth(const QWidget* context);

}  // namespace qorvel
