#pragma once

#include "features/room/participant_view.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace qorvel {

class AppAvatar;
class ElidedLabel;
class SpeakingMicIcon;

// One member of the voice room in the members grid: avatar, name and status on a card whose
// border lights up while the member speaks. A new tile grows and fades in.
class VoiceMemberTile : public QWidget {
  Q_OBJECT

 public:
  VoiceMemberTile(const ParticipantView& member, std::function<void(const ParticipantView&)> onTap,
                  QWidget* parent = nullptr);

  void setMember(const ParticipantView& member);
  const ParticipantView& member() const { return member_; }

  QString nameText() const;
  QString statusText() const;
  bool showsShareGlyph() const;
  SpeakingMicIcon* micIcon() const { return mic_; }
  AppAvatar* avatar() const { return avatar_; }
  // The border the card moves to: its width and colour.
  qreal borderWidth() const { return member_.speaking ? 2.5 : 1.0; }
  QColor borderColor() const;
  // Whether the appearance is still running.
  bool appearing() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void placeCard();

  ParticipantView member_;
  std::function<void(const ParticipantView&)> onTap_;
  class Card;
  Card* card_;
  QWidget* share_;
  SpeakingMicIcon* mic_;
  AppAvatar* avatar_;
  ElidedLabel* name_;
  QLabel* status_;
  QVariantAnimation appear_;
  QVariantAnimation border_;
  qreal appearProgress_ = 1;
};

}  // namespace qorvel
