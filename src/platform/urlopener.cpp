#include "urlopener.h"

#include "core/sharedinstance.h"
#include "linksheet.h"
#include "logcategories.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

SharedInstance<UrlOpener>& instance()
{
    static SharedInstance<UrlOpener> shared([] { return std::make_shared<DesktopUrlOpener>(); });
    return shared;
}

// Runs the opener ($1) on the link ($2) and waits for it at most $3 tenths of a second.
// Its exit status when it ends in time; 0 when it is still running: then it is busy with
// the link (some openers run the browser itself until it is closed) and goes on by itself
// once this shell has gone. The link is an argument, never part of the script.
const QString waitingShell = QStringLiteral("\"$1\" \"$2\" & opener=$!\n"
                                            "tries=$3\n"
                                            "while kill -0 \"$opener\" 2>/dev/null; do\n"
                                            "  [ \"$tries\" -le 0 ] && exit 0\n"
                                            "  tries=$((tries - 1))\n"
                                            "  sleep 0.1\n"
                                            "done\n"
                                            "wait \"$opener\"\n");

} // namespace

UrlOpener& UrlOpener::shared()
{
    return *instance().get();
}

void UrlOpener::setSharedForTesting(std::shared_ptr<UrlOpener> opener)
{
    instance().set(std::move(opener));
}

DesktopUrlOpener::DesktopUrlOpener()
    : m_launcher(systemLauncher())
{}

DesktopUrlOpener::DesktopUrlOpener(Launcher launcher)
    : m_launcher(std::move(launcher))
{}

void DesktopUrlOpener::open(const QUrl& url)
{
    m_launcher(url, [url](bool opened) {
        if (opened)
            return;
        // Scheme and host only: a mail link's body may carry the device's identifiers.
        qCWarning(lcLinks).noquote() << "No program could open the" << url.scheme() << "link"
                                     << (url.host().isEmpty() ? QString()
                                                              : QStringLiteral("to ") + url.host())
                                     << "- its address is shown to copy";
        LinkSheet::shared().present(url);
    });
}

DesktopUrlOpener::Launcher DesktopUrlOpener::systemLauncher(std::chrono::milliseconds patience)
{
    const auto tenths = std::max<qint64>(1, patience.count() / 100);
    return [tenths](const QUrl& url, std::function<void(bool)> done) {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (xdgOpen.isEmpty()) {
            done(QDesktopServices::openUrl(url));
            return;
        }
        // Deleted once it has answered; its output goes where the app's goes, so nothing
        // the opener leaves running keeps a pipe of ours.
        auto* process = new QProcess;
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process, &QProcess::finished, process,
                         [process, done](int code, QProcess::ExitStatus status) {
                             done(status == QProcess::NormalExit && code == 0);
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, done](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             done(false);
                             process->deleteLater();
                         });
        process->start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), waitingShell, QStringLiteral("sh"), xdgOpen,
                        url.toString(QUrl::FullyEncoded), QString::number(tenths)});
    };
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
