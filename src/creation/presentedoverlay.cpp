/*
 * Holds the presenter object and the name of its flag that shows this overlay, and notifies QML
 * only when either one really changes; close() hands both of them to a PresenterFlag.
 */
#include "presentedoverlay.h"

#include "components/presenterflag.h"

void PresentedOverlay::setPresenter(QObject* presenter)
{
    if (m_presenter == presenter)
        return;
    m_presenter = presenter;
    emit presenterChanged();
}

void PresentedOverlay::setFlagName(const QString& name)
{
    if (m_flagName == name)
        return;
    m_flagName = name;
    emit flagNameChanged();
}

void PresentedOverlay::close()
{
    // m_presenter is a QPointer, so a presenter that has since been destroyed is passed on as
    // null.
    PresenterFlag flag;
    flag.clear(m_presenter, m_flagName);
}
