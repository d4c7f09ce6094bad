#pragma once

#include <QColor>
#include <QRectF>
#include <QToolButton>

#include <functional>

class QPainter;

namespace qorvel {

// The screen share's own outline glyphs, on the 24-unit grid of the app's icons.
enum class ShareGlyph {
  monitor,
  window,
  speakerLoud,
  speakerQuiet,
  speakerSilent,
  speakerMuted,  // crossed out
  fullscreen,
  fullscreenExit,
  pip,
  expand,
  close,
  refresh,
  screenShare,
};

void paintShareGlyph(QPainter& painter, ShareGlyph glyph, const QRectF& box, const QColor& color);

// A round, borderless glyph button with a tooltip, in a colour of its own (white on video).
class ShareGlyphButton : public QToolButton {
  Q_OBJECT
 public:
  ShareGlyphButton(ShareGlyph glyph, QString tooltip, std::function<void()> onPressed,
                   QWidget* parent = nullptr);
  void setGlyph(ShareGlyph glyph);
  ShareGlyph glyph() const { return glyph_; }
  void setColor(const QColor& color);
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ShareGlyph glyph_;
  QColor color_;
};

}  // namespace qorvel
