/*
 * Reads and checks the app's "key = value" configuration file and holds one parsed copy for the
 * whole process. resolvePath picks the file from the command line, the environment or the default
 * location. load reads the file and hands its bytes to parse, which refuses unknown, repeated,
 * missing or malformed keys and reports the first problem through Error. setCurrent installs a
 * parsed configuration and current hands it out, both under one mutex. current stops the program
 * when nothing has been installed.
 */
#include "appconfig.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString describe(const QString& file, const QString& key, int line, const QString& what)
{
    if (key.isEmpty())
        return QStringLiteral("Configuration file %1: %2").arg(file, what);
    if (line > 0)
        return QStringLiteral("Configuration file %1: key \"%2\" on line %3 %4")
            .arg(file, key)
            .arg(line)
            .arg(what);
    return QStringLiteral("Configuration file %1: key \"%2\" %3").arg(file, key, what);
}

// Always returns false, so callers can return it directly or chain it into a validation
// expression. A null error only skips the report.
bool fail(AppConfig::Error* error, const QString& file, const QString& key, const QString& what, int line = 0)
{
    if (error)
        *error = {file, key, line, describe(file, key, line, what)};
    return false;
}

// The one path the service answers under; the requests append their own to it.
const QString servicePath = QStringLiteral("/api/lumivex/v1");

bool isHostName(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
    return pattern.match(text).hasMatch();
}

struct Holder {
    QMutex mutex;
    std::optional<AppConfig> config;
};
Holder& holder()
{
    // A function-local static, so the mutex and the slot exist before their first use, whatever
    // order other files build their statics in.
    static Holder h;
    return h;
}

} // namespace

QStringList AppConfig::keys()
{
    return {QStringLiteral("service_base_url"),  QStringLiteral("pinned_key_hash"),
            QStringLiteral("signing_key"),       QStringLiteral("attribution_app_token"),
            QStringLiteral("app_store_id"),      QStringLiteral("rating_store_id"),
            QStringLiteral("store_web_host"),    QStringLiteral("store_app_host"),
            QStringLiteral("documents_host"),    QStringLiteral("support_email"),
            QStringLiteral("remote_config_url"), QStringLiteral("store_lookup_url")};
}

QStringList AppConfig::optionalKeys()
{
    return {QStringLiteral("remote_config_pinned_key_hash")};
}

std::optional<AppConfig> AppConfig::parse(const QByteArray& text, const QString& fileName, Error* error)
{
    QHash<QString, QString> values;
    QHash<QString, int> lineOf; // where each key was given, from 1
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        // Blank lines and lines starting with # are skipped, and whitespace around keys and values
        // was already trimmed.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals <= 0 covers both a line without '=' (-1) and a line starting with it (0), which
        // would have no key.
        if (equals <= 0) {
            fail(error, fileName, {}, QStringLiteral("line %1 is not of the form \"key = value\"").arg(i + 1),
                 static_cast<int>(i + 1));
            return std::nullopt;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (!keys().contains(key) && !optionalKeys().contains(key)) {
            fail(error, fileName, key, QStringLiteral("is not a known key"), static_cast<int>(i + 1));
            return std::nullopt;
        }
        // A repeated key is refused rather than overriding the first, and the message names both
        // lines.
        if (values.contains(key)) {
            fail(error, fileName, key,
                 QStringLiteral("is given a second time (first on line %1)").arg(lineOf.value(key)),
                 static_cast<int>(i + 1));
            return std::nullopt;
        }
        values.insert(key, value);
        lineOf.insert(key, static_cast<int>(i + 1));
    }
    for (const QString& key : keys()) {
        // Only the required keys are checked here. An optional key with an empty value counts as
        // not given.
        if (values.value(key).isEmpty()) {
            fail(error, fileName, key, QStringLiteral("is missing or empty"), lineOf.value(key));
            return std::nullopt;
        }
    }

    AppConfig config;
    auto refuse = [&](const QString& key, const QString& what) {
        return fail(error, fileName, key, what, lineOf.value(key));
    };
    auto httpsUrl = [&](const QString& key, QUrl& out) {
        const QUrl url(values.value(key), QUrl::StrictMode);
        // StrictMode refuses malformed text instead of guessing. An invalid URL, an http scheme or
        // a missing host are all refused.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
            return refuse(key, QStringLiteral("must be an https address"));
        out = url;
        return true;
    };
    // Every request's address is this one with a path appended: anything beyond the host,
    // the port and the service's path would send every generation somewhere else.
    auto serviceUrl = [&](const QString& key, QUrl& out) {
        QUrl url;
        if (!httpsUrl(key, url))
            return false;
        const QString form = QStringLiteral("https://host[:port]") + servicePath;
        if (!url.userInfo().isEmpty())
            return refuse(key, QStringLiteral("must be %1, without a user name or password").arg(form));
        if (url.hasQuery())
            return refuse(key, QStringLiteral("must be %1, without a query (\"?\")").arg(form));
        if (url.hasFragment())
            return refuse(key, QStringLiteral("must be %1, without a fragment (\"#\")").arg(form));
        const QString path = url.path(QUrl::FullyEncoded);
        // The path must be exactly the service path, with or without one trailing slash. For
        // example, .../v1/ is accepted and stored as .../v1, while .../v2 is refused.
        if (path != servicePath && path != servicePath + QLatin1Char('/'))
            return refuse(key, QStringLiteral("must be %1, not another path (\"%2\")").arg(form, path));
        url.setPath(servicePath); // a trailing slash would double the requests' own
        out = url;
        return true;
    };
    auto matching = [&](const QString& key, const QString& pattern, const QString& what, QString& out) {
        // The pattern is anchored and grouped, so the whole value must match and an alternation
        // cannot match only part of it.
        const QRegularExpression re(QStringLiteral("^(?:%1)$").arg(pattern));
        if (!re.match(values.value(key)).hasMatch())
            return refuse(key, what);
        out = values.value(key);
        return true;
    };
    auto keyPin = [&](const QString& key, QString& out) {
        // 43 Base64 characters plus one '=' is the encoded length of a 32-byte digest.
        return matching(key, QStringLiteral("[A-Za-z0-9+/]{43}="),
                        QStringLiteral("must be 44 characters of standard Base64 (a SHA-256 digest)"), out);
    };
    auto host = [&](const QString& key, QString& out) {
        if (!isHostName(values.value(key)))
            return refuse(key, QStringLiteral("must be a host name"));
        out = values.value(key);
        return true;
    };

    // The && chain stops at the first key that fails, so Error holds that key's problem and the
    // later keys go unchecked.
    const bool ok =
        serviceUrl(QStringLiteral("service_base_url"), config.serviceBaseUrl) &&
        keyPin(QStringLiteral("pinned_key_hash"), config.pinnedKeyHash) &&
        matching(QStringLiteral("signing_key"), QStringLiteral("[0-9a-f]{64}"),
                 QStringLiteral("must be 64 lowercase hexadecimal characters"), config.signingKey) &&
        matching(QStringLiteral("attribution_app_token"), QStringLiteral("[a-z0-9]{12}"),
                 QStringLiteral("must be 12 lowercase letters or digits"), config.attributionAppToken) &&
        matching(QStringLiteral("app_store_id"), QStringLiteral("[0-9]{1,20}"),
                 QStringLiteral("must be a listing number"), config.appStoreId) &&
        matching(QStringLiteral("rating_store_id"), QStringLiteral("[0-9]{1,20}"),
                 QStringLiteral("must be a listing number"), config.ratingStoreId) &&
        host(QStringLiteral("store_web_host"), config.storeWebHost) &&
        host(QStringLiteral("store_app_host"), config.storeAppHost) &&
        host(QStringLiteral("documents_host"), config.documentsHost) &&
        matching(QStringLiteral("support_email"), QStringLiteral("[^@\\s?&#/]+@[A-Za-z0-9.-]+"),
                 QStringLiteral("must be a mail address"), config.supportEmail) &&
        httpsUrl(QStringLiteral("remote_config_url"), config.remoteConfigUrl) &&
        httpsUrl(QStringLiteral("store_lookup_url"), config.storeLookupUrl) &&
        (values.value(QStringLiteral("remote_config_pinned_key_hash")).isEmpty() ||
         keyPin(QStringLiteral("remote_config_pinned_key_hash"), config.remoteConfigPinnedKeyHash));
    if (!ok)
        return std::nullopt;
    return config;
}

std::optional<AppConfig> AppConfig::load(const QString& path, Error* error)
{
    QFile file(path);
    // Existence is checked first, so a missing file gets its own message instead of the text of an
    // open error.
    if (!file.exists()) {
        fail(error, path, {}, QStringLiteral("does not exist"));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, path, {}, QStringLiteral("cannot be read: %1").arg(file.errorString()));
        return std::nullopt;
    }
    return parse(file.readAll(), path, error);
}

QString AppConfig::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/lumivex.conf");
}

QString AppConfig::resolvePath(const QStringList& arguments)
{
    // Index 0 is the program itself. The first --config wins, given either as two arguments or as
    // --config=path. A --config at the end with no value is ignored, and the search goes on.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--config") && i + 1 < arguments.size())
            return arguments[i + 1];
        if (argument.startsWith(QLatin1String("--config=")))
            return argument.mid(9);
    }
    // Next comes the environment variable, if it is set and non-empty, and then the default path.
    const QString fromEnvironment = qEnvironmentVariable("LUMIVEX_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return defaultPath();
}

const AppConfig& AppConfig::current()
{
    Holder& h = holder();
    QMutexLocker lock(&h.mutex);
    // Going on with empty values would send requests to no address with no pin and no key,
    // and the shared instances built from them would keep those for the life of the process.
    if (!h.config)
        qFatal("No configuration is loaded: the app reads lumivex.conf at start-up, before anything "
               "uses it. A program that reaches the configuration without that start-up (a test, a "
               "tool) installs one first with AppConfig::setCurrent().");
    return *h.config;
}

void AppConfig::setCurrent(const AppConfig& config)
{
    Holder& h = holder();
    QMutexLocker lock(&h.mutex);
    // Replaces any configuration already installed. References returned earlier by current point
    // into the same optional, so they then see the new values.
    h.config = config;
}

bool AppConfig::hasCurrent()
{
    Holder& h = holder();
    QMutexLocker lock(&h.mutex);
    return h.config.has_value();
}
