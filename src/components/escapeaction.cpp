#include "escapeaction.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Every action that exists, in the order they were made. Main thread only, as items are.
QList<EscapeAction*>& actions()
{
    static QList<EscapeAction*> list;
    return list;
}

// Hears Escape in one window, before the item with the keyboard focus does.
class EscapeKeyFilter : public QObject {
public:
    explicit EscapeKeyFilter(QQuickWindow* window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(name());
        window->installEventFilter(this);
    }

    // How a window's filter is found again (a class without a meta-object of its own is
    // found by name).
    static QString name() { return QStringLiteral("lumivexEscapeKeyFilter"); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key closes one thing, not everything under it in turn.
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        return EscapeAction::triggerTopmost(m_window);
    }

private:
    QQuickWindow* m_window;
};

void listenTo(QQuickWindow* window)
{
    if (window && !window->findChild<QObject*>(EscapeKeyFilter::name(), Qt::FindDirectChildrenOnly))
        new EscapeKeyFilter(window);
}

// The item and its ancestors, the scene's root first.
QList<const QQuickItem*> lineage(const QQuickItem* item)
{
    QList<const QQuickItem*> chain;
    for (; item; item = item->parentItem())
        chain.prepend(item);
    return chain;
}

} // namespace

EscapeAction::EscapeAction(QQuickItem* parent)
    : QQuickItem(parent)
{
    actions().append(this);
}

EscapeAction::~EscapeAction()
{
    actions().removeOne(this);
}

void EscapeAction::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemSceneChange)
        listenTo(data.window);
    QQuickItem::itemChange(change, data);
}

bool EscapeAction::isAbove(const QQuickItem* a, const QQuickItem* b)
{
    const QList<const QQuickItem*> left = lineage(a);
    const QList<const QQuickItem*> right = lineage(b);
    qsizetype shared = 0;
    while (shared < left.size() && shared < right.size() && left[shared] == right[shared])
        ++shared;
    if (shared == 0)
        return false; // not one scene
    if (shared == right.size())
        return shared < left.size(); // `a` lies inside `b`
    if (shared == left.size())
        return false; // `b` lies inside `a`
    const QQuickItem* mine = left[shared];
    const QQuickItem* theirs = right[shared];
    if (mine->z() != theirs->z())
        return mine->z() > theirs->z();
    const QList<QQuickItem*> siblings = left[shared - 1]->childItems();
    return siblings.indexOf(mine) > siblings.indexOf(theirs);
}

bool EscapeAction::triggerTopmost(QQuickWindow* window)
{
    EscapeAction* topmost = nullptr;
    for (EscapeAction* action : actions()) {
        if (action->window() != window || !action->isVisible() || !action->isEnabled())
            continue;
        if (!topmost || isAbove(action, topmost))
            topmost = action;
    }
    if (!topmost)
        return false;
    emit topmost->triggered();
    return true;
}
