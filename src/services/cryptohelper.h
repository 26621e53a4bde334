#pragma once

#include <QString>

// The request signature: Base64 of HMAC-SHA256 over the device identifier, the message
// identifier and the request time, joined without separators. The key is the UTF-8 of
// the signing key text from the configuration (64 characters, used as 64 bytes).
class CryptoHelper {
public:
    static CryptoHelper& shared();

    // 44 Base64 characters, or the empty text when the key is unusable.
    [[nodiscard]] QString generateSignature(const QString& deviceId, const QString& messageId,
                                            const QString& timestamp) const;

    // The same computation under an explicit key text (the stand-in service uses it to check).
    static QString signature(const QString& keyText, const QString& deviceId, const QString& messageId,
                             const QString& timestamp);

private:
    CryptoHelper() = default;
};
