#include "linksheet.h"

#include <QClipboard>
#include <QGuiApplication>

LinkSheet& LinkSheet::shared()
{
    static LinkSheet sheet;
    return sheet;
}

void LinkSheet::present(const QUrl& url)
{
    // Exactly the link the app made, so a copy opens the same page elsewhere.
    m_address = url.toString(QUrl::FullyEncoded);
    m_isPresented = true;
    emit presentationChanged();
}

void LinkSheet::dismiss()
{
    if (!m_isPresented)
        return;
    m_isPresented = false;
    emit presentationChanged();
}

void LinkSheet::copyAddress() const
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_address);
}
