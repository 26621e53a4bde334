#include "tlspin.h"

#include "servertrust.h"

#include <QCryptographicHash>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace TlsPin {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// The key's external representation as the service hashes it.
QByteArray keyRepresentation(const X509* certificate)
{
    const EVP_PKEY* stored = X509_get0_pubkey(certificate);
    if (!stored)
        return {};
    const int type = EVP_PKEY_get_base_id(stored);
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC)
        return {};
    // A copy, so that asking for the uncompressed form leaves the certificate's key as it
    // is: an EC key read from a certificate keeps the point form it was stored in.
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_dup(const_cast<EVP_PKEY*>(stored)));
    if (!key)
        return {};
    if (type == EVP_PKEY_EC &&
        !EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                        OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_UNCOMPRESSED))
        return {};
    unsigned char* out = nullptr;
    const int length = i2d_PublicKey(key.get(), &out);
    QByteArray bytes;
    if (length > 0 && out)
        bytes = QByteArray(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    return bytes;
}

} // namespace

QString publicKeyHash(const x509_st* certificate)
{
    if (!certificate)
        return {};
    const QByteArray raw = keyRepresentation(certificate);
    if (raw.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toBase64());
}

QString publicKeyHash(const QByteArray& derCertificate)
{
    const std::optional<TlsCertificate> certificate = TlsCertificate::fromDer(derCertificate);
    return certificate ? publicKeyHash(certificate->x509()) : QString();
}

bool matches(const x509_st* certificate, const QString& pin)
{
    if (pin.isEmpty())
        return false;
    const QString actual = publicKeyHash(certificate);
    return !actual.isEmpty() && actual == pin;
}

} // namespace TlsPin
