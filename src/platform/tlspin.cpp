/*
 * Computes a key pin from a certificate with OpenSSL and checks it on a reply's peer. prepare
 * turns off Qt's chain verification on a request. enforce, attached to the reply made from that
 * request, hashes the peer's leaf key when the reply's encrypted signal fires and aborts on any
 * difference, so the two belong together.
 */
#include "tlspin.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace TlsPin {

QString publicKeyHash(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    if (der.isEmpty())
        return {};
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 advances the cursor; DER that OpenSSL cannot parse yields an empty pin.
    X509* x509 = d2i_X509(nullptr, &cursor, der.size());
    if (!x509)
        return {};
    QByteArray raw;
    if (EVP_PKEY* key = X509_get_pubkey(x509)) {
        // i2d_PublicKey writes the key without its algorithm wrapper: PKCS #1 for RSA,
        // the uncompressed point for EC.
        unsigned char* out = nullptr;
        const int length = i2d_PublicKey(key, &out);
        if (length > 0 && out)
            raw = QByteArray(reinterpret_cast<const char*>(out), length);
        // The encoded buffer and the key reference from X509_get_pubkey are released whether or
        // not encoding succeeded.
        OPENSSL_free(out);
        EVP_PKEY_free(key);
    }
    X509_free(x509);
    if (raw.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toBase64());
}

void prepare(QNetworkRequest& request)
{
    QSslConfiguration configuration = request.sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(configuration);
}

void enforce(QNetworkReply* reply, const QString& pin, const std::function<void()>& onMismatch)
{
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, pin, onMismatch] {
        const QString actual = publicKeyHash(reply->sslConfiguration().peerCertificate());
        // An unreadable certificate hashes to empty text, which is rejected even when the pin
        // itself is empty.
        if (!actual.isEmpty() && actual == pin)
            return;
        if (onMismatch)
            onMismatch();
        reply->abort();
    });
}

} // namespace TlsPin
