#pragma once

#include <QImage>
#include <QWidget>

namespace qorvel {

class AppTextLine;

// Where the brand icon is kept (built into the program's resources).
inline constexpr char kBrandIconPath[] = ":/assets/branding/qorvel-icon-rounded-128.png";

// The brand icon, optionally followed by the product name (and, unless
// compact, the long name under it).
class AppBrandMark : public QWidget {
  Q_OBJECT

 public:
  explicit AppBrandMark(bool showName = true, bool compact = false, QWidget* parent = nullptr,
                        const QString& iconPath = QString::fromLatin1(kBrandIconPath));

  bool iconLoaded() const;
  bool nameShown() const { return name_ != nullptr; }
  bool longNameShown() const { return longName_ != nullptr; }

 private:
  bool compact_;
  QWidget* icon_;
  AppTextLine* name_ = nullptr;
  AppTextLine* longName_ = nullptr;
};

}  // namespace qorvel
