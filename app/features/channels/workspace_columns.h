/*
 * Declares the frames that make up the workspace columns. Each frame gets an object name for
 * styling, and most get a fixed size: a 72-pixel-wide rail, a 48-pixel mobile header and two
 * 56-pixel cards. The rail and pane also carry a "surface" property, and the cards a "card"
 * property, which style sheets can match. The channel pane is the only one with content: it lays
 * out a pane-form ChannelList that is bound to the same controller.
 */
#pragma once

#include "features/channels/channel_list.h"

#include <QFrame>
#include <QVBoxLayout>

namespace qorvel {

class WorkspaceController;

// Placeholders until the rail, pane, chips, voice card and account bar are built.

class ServerRail : public QFrame {
  Q_OBJECT

 public:
  ServerRail(WorkspaceController& workspace, bool bordered, QWidget* parent = nullptr) : QFrame(parent) {
    (void)workspace;
    (void)bordered;
    setObjectName(QStringLiteral("ServerRail"));
    setProperty("surface", QStringLiteral("rail"));
    // A fixed width means neither layouts nor window resizing can stretch or squeeze the rail.
    setFixedWidth(72);
  }
};

class ChannelPane : public QFrame {
  Q_OBJECT

 public:
  ChannelPane(WorkspaceController& workspace, bool navigateToRoute, QWidget* parent = nullptr)
      : QFrame(parent) {
    setObjectName(QStringLiteral("ChannelPane"));
    setProperty("surface", QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Zero margins keep the list flush with the frame, and stretch factor 1 gives it all of the
    // pane's height. navigateToRoute is passed straight through to the list.
    column->addWidget(new ChannelList(workspace, ChannelListForm::pane, navigateToRoute, this), 1);
  }
};

class MobileCommunityHeader : public QFrame {
  Q_OBJECT

 public:
  explicit MobileCommunityHeader(WorkspaceController& workspace, QWidget* parent = nullptr)
      : QFrame(parent) {
    (void)workspace;
    setObjectName(QStringLiteral("MobileCommunityHeader"));
    setFixedHeight(48);
  }
};

class ActiveVoicePanel : public QFrame {
  Q_OBJECT

 public:
  ActiveVoicePanel(WorkspaceController& workspace, bool compact, QWidget* parent = nullptr)
      : QFrame(parent) {
    (void)workspace;
    (void)compact;
    setObjectName(QStringLiteral("ActiveVoicePanel"));
    setProperty("card", true);
    setFixedHeight(56);
  }
};

class MobileAccountBar : public QFrame {
  Q_OBJECT

 public:
  explicit MobileAccountBar(WorkspaceController& workspace, QWidget* parent = nullptr) : QFrame(parent) {
    (void)workspace;
    setObjectName(QStringLiteral("MobileAccountBar"));
    setProperty("card", true);
    setFixedHeight(56);
  }
};

}  // namespace qorvel
