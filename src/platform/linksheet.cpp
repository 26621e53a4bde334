/*
 * Turns a link that no program could open into the state the sheet shows. present() stores the
 * fully encoded address and, for a mail link, the parts readMail() decodes, then emits
 * presentationChanged, the one signal every property notifies with. dismiss() hides the sheet. The
 * copy methods put text on the application clipboard.
 */
#include "linksheet.h"

#include <QClipboard>
#include <QGuiApplication>

LinkSheet& LinkSheet::shared()
{
    static LinkSheet sheet;
    return sheet;
}

namespace {

QString decoded(const QByteArray& part)
{
    // Percent-decodes one part and turns each "\r\n" into "\n", so "a%0D%0Ab" gives "a\nb".
    QString text = QUrl::fromPercentEncoding(part);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

void appendRecipients(QString& list, const QString& more)
{
    if (more.isEmpty())
        return;
    // An empty value adds nothing, so no stray ", " appears.
    if (!list.isEmpty())
        list += QLatin1String(", ");
    list += more;
}

} // namespace

std::optional<LinkSheet::Mail> LinkSheet::readMail(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // From the encoded text: a "%26" in the subject must not split the fields.
    const QByteArray encoded = url.toEncoded();
    // The scheme was checked above, so the first ':' is the one after "mailto".
    const QByteArray rest = encoded.mid(encoded.indexOf(':') + 1);
    const qsizetype question = rest.indexOf('?');
    Mail mail;
    // Without a '?' the whole rest is the recipients; "mailto:a@x?subject=Hi" gives "a@x".
    mail.to = decoded(rest.left(question < 0 ? rest.size() : question));
    if (question < 0)
        return mail;
    // Names are lower-cased, so "Subject" matches. A field without '=' has an empty value. Unknown
    // names are ignored. A later subject or body replaces an earlier one, while recipient fields
    // add up.
    for (const QByteArray& field : rest.mid(question + 1).split('&')) {
        const qsizetype equals = field.indexOf('=');
        const QString name = decoded(field.left(equals < 0 ? field.size() : equals)).toLower();
        const QString value = equals < 0 ? QString() : decoded(field.mid(equals + 1));
        if (name == QLatin1String("to"))
            appendRecipients(mail.to, value);
        else if (name == QLatin1String("cc"))
            appendRecipients(mail.cc, value);
        else if (name == QLatin1String("bcc"))
            appendRecipients(mail.bcc, value);
        else if (name == QLatin1String("subject"))
            mail.subject = value;
        else if (name == QLatin1String("body"))
            mail.body = value;
    }
    return mail;
}

void LinkSheet::present(const QUrl& url)
{
    // Exactly the link the app made, so a copy opens the same page elsewhere.
    m_address = url.toString(QUrl::FullyEncoded);
    // A link that is not a mail link resets this to nothing, so the mail properties read empty.
    m_mail = readMail(url);
    m_isPresented = true;
    emit presentationChanged();
}

void LinkSheet::dismiss()
{
    // Hiding a sheet that is not shown emits nothing.
    if (!m_isPresented)
        return;
    m_isPresented = false;
    emit presentationChanged();
}

void LinkSheet::copyAddress() const
{
    copyText(m_address);
}

void LinkSheet::copyText(const QString& text) const
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
