/*
 * Holds the state of the one share sheet that QML draws. present() records the text, popover flag
 * and anchor only after a window has reported itself through setHasWindow(); dismiss() clears the
 * presentation, and copyText() puts the held text on the clipboard.
 */
#include "sharesheet.h"

#include <QClipboard>
#include <QGuiApplication>

ShareSheet& ShareSheet::shared()
{
    static ShareSheet sheet;
    return sheet;
}

bool ShareSheet::present(const QString& text, bool asPopover, QPointF anchor)
{
    if (!m_hasWindow)
        return false;
    m_text = text;
    m_asPopover = asPopover;
    m_anchor = anchor;
    m_isPresented = true;
    emit presentationChanged();
    return true;
}

void ShareSheet::dismiss()
{
    // Dismissing a sheet that is not shown emits nothing.
    if (!m_isPresented)
        return;
    m_isPresented = false;
    emit presentationChanged();
}

void ShareSheet::copyText() const
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_text);
}

void ShareSheet::setHasWindow(bool value)
{
    if (m_hasWindow == value)
        return;
    m_hasWindow = value;
    emit hasWindowChanged();
}
