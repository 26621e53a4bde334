/*
 * Computes reference values directly with OpenSSL's one-shot HMAC and SHA-256 calls and its DER
 * certificate parser, so tests can compare them with the app's own results. Each function stands
 * alone and shares no state.
 */
#include "opensslcheck.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

namespace OpenSslCheck {

QByteArray hmacSha256Base64(const QByteArray& key, const QByteArray& message)
{
    // EVP_MAX_MD_SIZE is large enough for any digest. HMAC writes the real size into length (32
    // bytes for SHA-256), and only that many bytes are encoded.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()),
         digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toBase64();
}

QString keyPin(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 parses the DER bytes and advances cursor. A certificate that does not parse gives
    // an empty pin.
    X509* x509 = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (!x509)
        return QString();
    const unsigned char* key = nullptr;
    int length = 0;
    // key points into x509's own data, so it is hashed before X509_free releases that memory.
    X509_PUBKEY_get0_param(nullptr, &key, &length, nullptr, X509_get_X509_PUBKEY(x509));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(key, static_cast<size_t>(length), digest);
    X509_free(x509);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toBase64());
}

} // namespace OpenSslCheck
