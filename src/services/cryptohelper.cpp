/*
 * Computes request signatures through one static instance: generateSignature takes the key text
 * from the current configuration and hands it to signature, which can also be called with any key
 * text.
 */
#include "cryptohelper.h"

#include "core/appconfig.h"

#include <QMessageAuthenticationCode>

CryptoHelper& CryptoHelper::shared()
{
    static CryptoHelper helper;
    return helper;
}

QString CryptoHelper::generateSignature(const QString& deviceId, const QString& messageId,
                                        const QString& timestamp) const
{
    return signature(AppConfig::current().signingKey, deviceId, messageId, timestamp);
}

QString CryptoHelper::signature(const QString& keyText, const QString& deviceId, const QString& messageId,
                                const QString& timestamp)
{
    // An empty key text gives the empty signature, not an HMAC under an empty key.
    if (keyText.isEmpty())
        return QString();
    const QByteArray key = keyText.toUtf8();
    const QByteArray message = (deviceId + messageId + timestamp).toUtf8();
    const QByteArray digest = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64());
}
