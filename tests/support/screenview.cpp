/*
 * Builds one QML screen in a QQuickView from a one-line inline document that imports Lumivex. The
 * screen is created with its initial properties, so they are set before its bindings first run,
 * and is then handed to the view. isReady and errors report a failed load. prepare runs the app's
 * look setup once per process.
 */
#include "screenview.h"

#include "app/qmlsetup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

ScreenView::ScreenView(const QString& type, const QVariantMap& properties, QSize size, Shown shown)
    : m_view(std::make_unique<QQuickView>())
{
    m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(size);
    // The component is parented to the QQuickView, so it lives exactly as long as the window.
    m_component = new QQmlComponent(m_view->engine(), m_view.get());
    // An unknown type name leaves the component in its error state, and errors() then reports why.
    m_component->setData("import Lumivex\n" + type.toUtf8() + " {}\n", QUrl());
    // Qt 6.4 crashes when asked to create from a component that did not load.
    if (!m_component->isReady())
        return;
    QObject* screen = m_component->createWithInitialProperties(properties);
    m_view->setContent(QUrl(), m_component, screen);
    if (shown == Shown::Now)
        show();
}

void ScreenView::show()
{
    m_view->show();
    // The exposure wait happens only when the screen loaded. A window that never becomes exposed
    // produces a warning, not a failure.
    if (isReady() && !QTest::qWaitForWindowExposed(m_view.get()))
        qWarning("The screen's window was not exposed");
}

bool ScreenView::isReady() const
{
    return m_view->status() == QQuickView::Ready && m_view->rootObject();
}

QString ScreenView::errors() const
{
    QStringList lines;
    for (const QQmlError& error : m_component->errors())
        lines << error.toString();
    for (const QQmlError& error : m_view->errors())
        lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

void ScreenView::prepare()
{
    // The flag makes repeated calls from several test cases harmless.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    prepareLumivexLook();
}
