// lumivex.conf: any text gives a configuration or an error naming the file, and a
// configuration written back as a file reads back the same.

#include "fuzzcheck.h"

#include "core/appconfig.h"

namespace {

// Writes every field as a "key = value" line, addresses fully encoded, so parsing the text should
// give back the same configuration; the remote-config pin is written only when it is non-empty, so
// an empty one must read back as empty when the key is absent.
QByteArray written(const AppConfig& config)
{
    // The parentheses make the right operand a QByteArray first, so the key is appended to a
    // QByteArray rather than added to another C string.
    auto line = [](const char* key, const QString& value) { return key + (" = " + value.toUtf8()) + '\n'; };
    auto url = [](const QUrl& address) { return address.toString(QUrl::FullyEncoded); };
    QByteArray text = "# written back\n";
    text += line("service_base_url", url(config.serviceBaseUrl));
    text += line("pinned_key_hash", config.pinnedKeyHash);
    text += line("signing_key", config.signingKey);
    text += line("attribution_app_token", config.attributionAppToken);
    text += line("app_store_id", config.appStoreId);
    text += line("rating_store_id", config.ratingStoreId);
    text += line("store_web_host", config.storeWebHost);
    text += line("store_app_host", config.storeAppHost);
    text += line("documents_host", config.documentsHost);
    text += line("support_email", config.supportEmail);
    text += line("remote_config_url", url(config.remoteConfigUrl));
    text += line("store_lookup_url", url(config.storeLookupUrl));
    if (!config.remoteConfigPinnedKeyHash.isEmpty())
        text += line("remote_config_pinned_key_hash", config.remoteConfigPinnedKeyHash);
    return text;
}

// Addresses compare by what they send: QUrl keeps a "#" inside a fragment as it came but
// reads back its escaped form as escaped.
bool same(const QUrl& a, const QUrl& b)
{
    // Compares the encoded bytes, so two addresses that send the same text are equal even when
    // QUrl keeps them differently inside.
    return a.toEncoded() == b.toEncoded();
}

// Compares field by field, with the three addresses going through the encoded comparison above.
bool same(const AppConfig& a, const AppConfig& b)
{
    return same(a.serviceBaseUrl, b.serviceBaseUrl) && a.pinnedKeyHash == b.pinnedKeyHash &&
           a.signingKey == b.signingKey && a.attributionAppToken == b.attributionAppToken &&
           a.appStoreId == b.appStoreId && a.ratingStoreId == b.ratingStoreId &&
           a.storeWebHost == b.storeWebHost && a.storeAppHost == b.storeAppHost &&
           a.documentsHost == b.documentsHost && a.supportEmail == b.supportEmail &&
           same(a.remoteConfigUrl, b.remoteConfigUrl) && same(a.storeLookupUrl, b.storeLookupUrl) &&
           a.remoteConfigPinnedKeyHash == b.remoteConfigPinnedKeyHash;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString fileName = QStringLiteral("fuzz.conf");
    AppConfig::Error error;
    const auto config = AppConfig::parse(fuzzInput(data, size), fileName, &error);
    if (!config) {
        // A refusal must name the file twice over: in error.file and inside the message shown to
        // the user.
        FUZZ_CHECK(error.file == fileName && error.message.contains(fileName),
                   "the error does not name the file: " + error.message.toUtf8());
        return 0;
    }
    const QByteArray text = written(*config);
    // The same error object is reused: a second parse of the written text must succeed and give a
    // configuration equal to the first.
    const auto again = AppConfig::parse(text, fileName, &error);
    FUZZ_CHECK(again, "the configuration written back is refused: " + error.message.toUtf8() + "\n" + text);
    FUZZ_CHECK(same(*again, *config), "the configuration changed on its way through a file:\n" + text);
    return 0;
}
