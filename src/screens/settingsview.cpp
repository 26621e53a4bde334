/*
 * Backs the settings screen. sectionList() fixes the rows, each naming an action that perform()
 * dispatches. Every link is built from the AppConfig that the services hand over. Most actions log
 * an analytics event and hand a URL to openUrl. The support mail waits for the device identity and
 * then opens a mailto link whose body lists the device's details.
 */
#include "settingsview.h"

#include "components/localization.h"
#include "platform/bundleinfo.h"
#include "platform/sharesheet.h"
#include "platform/urlopener.h"
#include "platform/userlocale.h"
#include "services/deviceidentity.h"

#include <QVariantMap>

namespace {

// This text is percent-encoded into the mail's subject by supportMailLink.
const QString kSupportSubject = QStringLiteral("AI Lumivex - Support Request");

// Builds the fixed list of three other apps. Each store link puts the configured host and a
// listing number into the same pattern that storePageLink uses.
QList<AppInfo> otherApps(const QString& host)
{
    // host is captured by reference, which holds because the lambda is used only inside this call.
    auto storeLink = [&host](const char* listing) {
        return QStringLiteral("https://%1/us/app/id%2").arg(host, QLatin1String(listing));
    };
    return {
        AppInfo(QStringLiteral("Sketchify"), QStringLiteral("sketchify"),
                QStringLiteral("Turn photos into pencil sketches"), storeLink("6450000101"),
                QStringLiteral("sketchify")),
        AppInfo(QStringLiteral("Avatarly"), QStringLiteral("avatarly"),
                QStringLiteral("Avatars of you in any style"), storeLink("6450000102"),
                QStringLiteral("avatarly")),
        AppInfo(QStringLiteral("Colorize"), QStringLiteral("colorize"),
                QStringLiteral("Bring old photos back to colour"), storeLink("6450000103"),
                QStringLiteral("colorize")),
    };
}

} // namespace

SettingsServices SettingsServices::live()
{
    return {
        .records = ScreenRecords::live(),
        .openUrl = [](const QUrl& url) { UrlOpener::shared().open(url); },
        .presentShareSheet =
            [](const QString& text, bool asPopover, QPointF anchor) {
                return ShareSheet::shared().present(text, asPopover, anchor);
            },
        .config = []() -> const AppConfig& {
            // This is a static, so the reference handed back stays valid after the call when no
            // configuration is current; links then get empty hosts.
            static const AppConfig none;
            return AppConfig::hasCurrent() ? AppConfig::current() : none;
        },
        .identity =
            [](std::function<void(const QString&, const QString&)> ready) {
                // ready is moved into the completion, which passes on only the identifier and the
                // token.
                DeviceIdentity::shared().values(
                    true, [ready = std::move(ready)](const DeviceIdentity::Values& values) {
                        ready(values.deviceId, values.pushToken);
                    });
            },
    };
}

SettingsView::SettingsView(QObject* parent)
    : SettingsView(SettingsServices::live(), parent)
{}

// m_services is declared before m_myApps, so it is built first and config() can be called here.
// The app links are fixed at construction, and a configuration loaded later does not change them.
SettingsView::SettingsView(SettingsServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_myApps(otherApps(m_services.config().storeWebHost))
{}

// The other-apps section has no rows; QML fills it from myApps. The action strings must match the
// names that perform() compares.
QList<SettingsView::Section> SettingsView::sectionList()
{
    return {
        {QStringLiteral("support"),
         {{QStringLiteral("share"), QStringLiteral("square.and.arrow.up.fill"), QStringLiteral("shareApp")},
          {QStringLiteral("rate"), QStringLiteral("star.fill"), QStringLiteral("rateApp")},
          {QStringLiteral("email_support"), QStringLiteral("envelope.fill"),
           QStringLiteral("composeSupportMail")}}},
        {QStringLiteral("other_apps"), {}},
        {QStringLiteral("legal"),
         {{QStringLiteral("privacy_policy"), QStringLiteral("lock.fill"),
           QStringLiteral("openPrivacyPolicy")},
          {QStringLiteral("terms_and_conditions"), QStringLiteral("doc.plaintext.fill"),
           QStringLiteral("openTerms")}}},
    };
}

// Only the texts are exposed. QML opens an app by its position through openOtherApp(int), so this
// order must match m_myApps.
QVariantList SettingsView::myAppsForQml() const
{
    QVariantList list;
    for (const AppInfo& app : m_myApps) {
        list.append(QVariantMap{{QStringLiteral("name"), app.name},
                                {QStringLiteral("iconName"), app.iconName},
                                {QStringLiteral("description"), app.description}});
    }
    return list;
}

// Rebuilt from sectionList() on each read. The isOtherApps flag tells QML which section to fill
// with myApps.
QVariantList SettingsView::sectionsForQml() const
{
    QVariantList list;
    for (const Section& section : sectionList()) {
        QVariantList rows;
        for (const Row& row : section.rows) {
            rows.append(QVariantMap{{QStringLiteral("title"), row.title},
                                    {QStringLiteral("iconName"), row.iconName},
                                    {QStringLiteral("action"), row.action}});
        }
        list.append(
            QVariantMap{{QStringLiteral("header"), section.header},
                        {QStringLiteral("rows"), rows},
                        {QStringLiteral("isOtherApps"), section.header == QLatin1String("other_apps")}});
    }
    return list;
}

QString SettingsView::storePageLink() const
{
    const AppConfig& config = m_services.config();
    return QStringLiteral("https://%1/us/app/id%2").arg(config.storeWebHost, config.appStoreId);
}

QString SettingsView::writeReviewLink() const
{
    const AppConfig& config = m_services.config();
    // Uses the store app's own scheme, with the store app host instead of the web host, and asks
    // for the review page.
    return QStringLiteral("itms-apps://%1/app/id%2?mt=8&action=write-review")
        .arg(config.storeAppHost, config.appStoreId);
}

QString SettingsView::privacyPolicyLink() const
{
    return QStringLiteral("https://%1/docs/lumivex/privacy_policy").arg(m_services.config().documentsHost);
}

QString SettingsView::termsLink() const
{
    return QStringLiteral("https://%1/docs/lumivex/terms_and_conditions")
        .arg(m_services.config().documentsHost);
}

// A name that matches none of these does nothing.
void SettingsView::perform(const QString& action)
{
    if (action == QLatin1String("shareApp"))
        shareApp();
    else if (action == QLatin1String("rateApp"))
        rateApp();
    else if (action == QLatin1String("composeSupportMail"))
        composeSupportMail();
    else if (action == QLatin1String("openPrivacyPolicy"))
        openPrivacyPolicy();
    else if (action == QLatin1String("openTerms"))
        openTerms();
}

// The event is logged first and is logged even when urlFromString gives no URL and nothing opens.
void SettingsView::logEventAndOpenURL(const QString& event, const QString& link)
{
    m_services.records.analytics().logEvent(event);
    if (const auto url = urlFromString(link))
        m_services.openUrl(*url);
}

// The share sheet is only shown when the store link makes a URL; the event is logged either way.
void SettingsView::shareApp()
{
    m_services.records.analytics().logEvent(QStringLiteral("share_app_click"));
    if (const auto url = urlFromString(storePageLink()))
        presentShareSheet(*url);
}

void SettingsView::presentShareSheet(const QUrl& storePage)
{
    // The fully encoded store page URL fills the first argument of the localised "share_text".
    const QString text =
        Localization::text(QStringLiteral("share_text"), {storePage.toString(QUrl::FullyEncoded)});
    // A tablet gets a popover anchored at the point QML last set. Before any setWindowCentre call,
    // that point is (0,0).
    m_services.presentShareSheet(text, m_isTablet, m_windowCentre);
}

void SettingsView::rateApp()
{
    logEventAndOpenURL(QStringLiteral("rate_app_click"), writeReviewLink());
}

void SettingsView::openPrivacyPolicy()
{
    logEventAndOpenURL(QStringLiteral("privacy_policy_click"), privacyPolicyLink());
}

void SettingsView::openTerms()
{
    logEventAndOpenURL(QStringLiteral("terms_conditions_click"), termsLink());
}

// An index outside the list is ignored, with no event.
void SettingsView::openOtherApp(int index)
{
    if (index >= 0 && index < m_myApps.size())
        openOtherApp(m_myApps.at(index));
}

// Unlike logEventAndOpenURL, this opens first and logs afterwards. eventName "x" logs
// "x_app_click", even when the URL could not be made.
void SettingsView::openOtherApp(const AppInfo& app)
{
    if (const auto url = urlFromString(app.url))
        m_services.openUrl(*url);
    m_services.records.analytics().logEvent(app.eventName + QStringLiteral("_app_click"));
}

QString SettingsView::supportMailBody(const QString& deviceId, const QString& pushToken,
                                      const QString& systemVersion, const std::optional<QString>& appVersion,
                                      const std::optional<QString>& region)
{
    // Three leading newlines leave room above for the user's message. A missing app version or
    // region is written as an "Unknown …" placeholder.
    return QStringLiteral("\n\n\nDevice Id: ") + deviceId + QStringLiteral("\nApp Token: ") + pushToken +
           QStringLiteral("\nIOS Version: ") + systemVersion + QStringLiteral("\nApp Version: ") +
           appVersion.value_or(QStringLiteral("Unknown App Version")) + QStringLiteral("\nRegion: ") +
           region.value_or(QStringLiteral("Unknown Region"));
}

// Works on UTF-8 bytes. ASCII letters, digits and the listed punctuation stay as they are; every
// other byte becomes %XX in upper-case hex. A space gives "%20", and "é" (bytes C3 A9) gives
// "%C3%A9".
QString SettingsView::percentEncodeQuery(const QString& text)
{
    static const QByteArray allowed = QByteArrayLiteral("!$&'()*+,-./:;=?@_~");
    QString encoded;
    for (const char byte : text.toUtf8()) {
        // The unsigned cast makes bytes from 0x80 upward compare as 128–255 and print as two hex
        // digits instead of a negative number.
        const auto c = static_cast<unsigned char>(byte);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          allowed.contains(static_cast<char>(c));
        if (keep)
            encoded += QLatin1Char(static_cast<char>(c));
        else
            encoded += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}

QString SettingsView::supportMailLink(const QString& mailbox, const QString& body)
{
    // Only the subject and the body are encoded; the mailbox is inserted as the configuration
    // gives it.
    return QStringLiteral("mailto:") + mailbox + QStringLiteral("?subject=") +
           percentEncodeQuery(kSupportSubject) + QStringLiteral("&body=") + percentEncodeQuery(body);
}

void SettingsView::composeSupportMail()
{
    // The keychain's answer may come later; the mail opens then, with the device's lines
    // as they were at the tap, also when the screen has been closed meanwhile.
    m_services.identity(
        [mailbox = m_services.config().supportEmail, openUrl = m_services.openUrl,
         systemVersion = BundleInfo::systemVersion(), appVersion = BundleInfo::shortVersion(),
         region = UserLocale::regionCode()](const QString& deviceId, const QString& pushToken) {
            // Everything used here was captured by value at the tap, so the view itself is never
            // touched when the answer comes.
            const QString body = supportMailBody(deviceId, pushToken, systemVersion, appVersion, region);
            if (const auto url = urlFromString(supportMailLink(mailbox, body)))
                openUrl(*url);
        });
}
