#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The values the app needs from outside its code: the service's address and pin, the
// request-signing key, store listings, hosts and tokens. They live in one file,
// lumivex.conf, of "key = value" lines ("#" starts a comment). No key or token is
// compiled into the app.
struct AppConfig {
    QUrl serviceBaseUrl;         // service_base_url: https://host[:port]/api/lumivex/v1, nothing more
    QString pinnedKeyHash;       // pinned_key_hash: Base64 SHA-256 of the service key (44 characters)
    QString signingKey;          // signing_key: 64 lowercase hexadecimal characters
    QString attributionAppToken; // attribution_app_token
    QString appStoreId;          // app_store_id: the app's own store listing number
    QString ratingStoreId;       // rating_store_id: the listing the rating card links to
    QString storeWebHost;        // store_web_host: host of the store's web pages
    QString storeAppHost;        // store_app_host: host of the store app's deep links
    QString documentsHost;       // documents_host: host of the privacy policy and terms
    QString supportEmail;        // support_email
    QUrl remoteConfigUrl;        // remote_config_url: https address of the remote configuration document
    QUrl storeLookupUrl;         // store_lookup_url: https address of the store version lookup
    // remote_config_pinned_key_hash (optional): trust the remote-configuration server by
    // this key pin instead of the system's certificate authorities. Only for development
    // against a local server with a self-signed key; production leaves it out.
    QString remoteConfigPinnedKeyHash;

    struct Error {
        QString file;
        QString key;     // the key at fault, or empty when the file as a whole is
        int line = 0;    // the line of the key at fault, from 1; 0 when it is not in the file
        QString message; // one readable sentence naming file, key and line
    };

    // Parses the text of a configuration file; `fileName` only goes into error messages.
    static std::optional<AppConfig> parse(const QByteArray& text, const QString& fileName, Error* error);
    static std::optional<AppConfig> load(const QString& path, Error* error);

    // The file to use: "--config PATH" (or "--config=PATH") in `arguments`, else the
    // LUMIVEX_CONFIG environment variable, else lumivex.conf in the app's config folder.
    static QString resolvePath(const QStringList& arguments);
    static QString defaultPath();

    // The configuration the running app uses; set once at start-up (and by tests). Asked
    // for before it is set, it stops the process with a message saying so, in every build.
    static const AppConfig& current();
    static void setCurrent(const AppConfig& config);
    static bool hasCurrent();

    // Every key the file must hold, in the order a template lists them.
    static QStringList keys();
    // Keys the file may hold.
    static QStringList optionalKeys();
};
