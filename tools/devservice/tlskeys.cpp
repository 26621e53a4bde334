/*
 * Gives the development service a TLS key and self-signed certificate that persist in a folder,
 * generating them with OpenSSL only when a file is missing. loadOrCreate builds both paths; if
 * either file is absent it makes the folder, calls generate for a fresh pair as PEM text and
 * stores each with writeFile. It then reads both files back and parses them with Qt's SSL classes,
 * so the returned identity always comes from disk. OpenSSL objects are held in unique_ptrs with
 * matching free functions.
 */
#include "tlskeys.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace TlsKeys {

namespace {

// Lets unique_ptr release OpenSSL objects with their own free functions, so every early return in
// generate frees the key, certificate and buffers.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// The BIO keeps ownership of its buffer, so the bytes are copied out before the BIO is freed.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Parses one extension from OpenSSL's configuration text. The certificate is both issuer and
// subject because it is self-signed. X509_add_ext stores its own copy, so the parsed extension is
// freed either way.
bool addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Returns the key and certificate as PEM texts.
bool generate(KeyType type, QByteArray* keyPem, QByteArray* certificatePem)
{
    // A 2048-bit RSA key or an EC key on the P-256 curve.
    PKeyPtr key(type == KeyType::Rsa ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048))
                                     : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        return false;
    X509Ptr certificate(X509_new());
    // Version value 2 is X.509 v3, which the extensions added below require.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // DER integers are signed, so clearing the top bit keeps the 128-bit serial positive; a first
    // byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(certificate.get()));
    BN_free(serialNumber);
    // Valid from one day back, so a client clock slightly behind still accepts it, until ten years
    // ahead (315,360,000 seconds).
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Lumivex devservice"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equals subject: the certificate is self-signed.
    X509_set_issuer_name(certificate.get(), name);
    // The alternative names cover both the loopback address and localhost; CA:FALSE marks it as a
    // leaf certificate.
    if (!addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0)
        return false;

    // The private key is written as PEM without encryption.
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    BioPtr certificateBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certificateBio.get(), certificate.get()) != 1)
        return false;
    *keyPem = bioBytes(keyBio.get());
    *certificatePem = bioBytes(certificateBio.get());
    return true;
}

// QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves nothing
// half-written at path.
bool writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(permissions);
    file.write(data);
    return file.commit();
}

} // namespace

std::optional<TlsIdentity> loadOrCreate(const QString& folder, const QString& name, KeyType type,
                                        QString* error)
{
    TlsIdentity identity;
    identity.keyPath = QDir(folder).filePath(name + QStringLiteral("-key.pem"));
    identity.certificatePath = QDir(folder).filePath(name + QStringLiteral("-cert.pem"));
    // If only one file is missing, a whole new pair is made and overwrites the other, so key and
    // certificate always match.
    if (!QFile::exists(identity.keyPath) || !QFile::exists(identity.certificatePath)) {
        QByteArray keyPem;
        QByteArray certificatePem;
        if (!QDir().mkpath(folder) || !generate(type, &keyPem, &certificatePem) ||
            !writeFile(identity.keyPath, keyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            !writeFile(identity.certificatePath, certificatePem,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther)) {
            *error = QStringLiteral("cannot make a key in %1").arg(folder);
            return std::nullopt;
        }
    }
    QFile keyFile(identity.keyPath);
    QFile certificateFile(identity.certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1 or %2").arg(identity.keyPath, identity.certificatePath);
        return std::nullopt;
    }
    // The key type must match the one asked for; otherwise the key parses as null and the check
    // below fails.
    identity.key = QSslKey(keyFile.readAll(), type == KeyType::Rsa ? QSsl::Rsa : QSsl::Ec);
    identity.certificate = QSslCertificate(certificateFile.readAll());
    if (identity.key.isNull() || identity.certificate.isNull()) {
        *error = QStringLiteral("%1 or %2 is not a %3 key and certificate")
                     .arg(identity.keyPath, identity.certificatePath,
                          type == KeyType::Rsa ? QStringLiteral("RSA") : QStringLiteral("EC"));
        return std::nullopt;
    }
    return identity;
}

} // namespace TlsKeys
