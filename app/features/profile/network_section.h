#pragma once

#include "features/profile/settings_section.h"

namespace qorvel {

// "网络诊断": how the voice link copes with blocked UDP, and how to try it.
class NetworkSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit NetworkSection(SettingsContext& context, QWidget* parent = nullptr);
};

}  // namespace qorvel
