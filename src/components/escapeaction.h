#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// What the Escape key does where this item stands: the desktop's way to close a card, a
// sheet, a dialog or a screen. Put one inside the overlay or screen it closes; it takes no
// room and draws nothing. When Escape is pressed in a window, the action of the topmost
// overlay there that is on screen (visible and enabled) is triggered, and only that one,
// so what lies under a card never hears it. An action without a handler keeps Escape
// from what lies under its overlay.
class EscapeAction : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EscapeAction(QQuickItem* parent = nullptr);
    ~EscapeAction() override;

    // Triggers the topmost action on screen in `window`; false when there is none.
    static bool triggerTopmost(QQuickWindow* window);
    // Whether `a` is drawn above `b`, both in one scene: of two siblings the one with the
    // higher z, or with the same z the later one; an item is above its ancestors.
    static bool isAbove(const QQuickItem* a, const QQuickItem* b);

signals:
    void triggered();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
};
