#include "urlopener.h"

#include "sharedinstance.h"
#include <QDesktopServices>

#include <QRegularExpression>

namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

SharedInstance<UrlOpener>& instance()
{
    static SharedInstance<UrlOpener> shared([] { return std::make_shared<DesktopUrlOpener>(); });
    return shared;
}

} // namespace

UrlOpener& UrlOpener::shared()
{
    return *instance().get();
}

void UrlOpener::setSharedForTesting(std::shared_ptr<UrlOpener> opener)
{
    instance().set(std::move(opener));
}

std::optional<QUrl> urlFromString(const QString& text)
{
    // Characters that are never part of a written link: white space, controls, and the
    // ones RFC 3986 leaves out (quotes, angle brackets, braces, backslash, caret, grave).
    static const QRegularExpression forbidden(QStringLiteral("[\\x00-\\x20\\x7F\"<>\\\\^`{|}]"));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (text.isEmpty() || forbidden.match(text).hasMatch() || !scheme.match(text).hasMatch())
        return std::nullopt;
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
