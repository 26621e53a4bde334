#pragma once

// One screen of the app's QML drawn in its own offscreen window, with its state object
// handed in as `view`, for tests that look at what the screen draws.

#include "support/quickitems.h"

#include <QQuickView>

#include <memory>

class ScreenView {
public:
    enum class Shown { Now, Later };

    // `type` is the screen's QML type ("OnboardingView"), as `import Lumivex` names it;
    // `properties` are set at creation (a screen's state goes in as "view"). The window
    // has `size` in points. It is shown at once, or with `Shown::Later` by show().
    ScreenView(const QString& type, const QVariantMap& properties, QSize size = {390, 844},
               Shown shown = Shown::Now);

    // Shows the window and waits until it is exposed.
    void show();

    [[nodiscard]] bool isReady() const;
    [[nodiscard]] QString errors() const;
    [[nodiscard]] QQuickView& window() { return *m_view; }
    [[nodiscard]] QQuickItem* root() const { return m_view->rootObject(); }
    [[nodiscard]] QQuickItem* find(const QString& name) const { return QuickItems::find(root(), name); }

    // Once per process, before the first screen: fonts, string table and QML modules.
    static void prepare();

private:
    std::unique_ptr<QQuickView> m_view;
    QQmlComponent* m_component = nullptr;
};
