#pragma once

#include <QImage>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace qorvel {

// A community's picture: a rounded square with its avatar, else the name's
// first character; selected, it is outlined in the primary colour.
class CommunityGlyph : public QWidget {
  Q_OBJECT

 public:
  CommunityGlyph(QString name, std::optional<QString> avatarUrl, bool selected, int size, QWidget* parent = nullptr);

  void setSelected(bool selected);
  // Another name or picture (the picture is loaded again only when its address changed).
  void setCommunity(const QString& name, const std::optional<QString>& avatarUrl);
  bool selected() const { return selected_; }
  QString initial() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void loadAvatar();

  QString name_;
  std::optional<QString> avatarUrl_;
  bool selected_;
  int size_;
  QImage image_;
  double selection_;  // 0 to 1, animated over 140 ms
  QVariantAnimation motion_;
};

}  // namespace qorvel
