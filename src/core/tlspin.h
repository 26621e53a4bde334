#pragma once

#include <QByteArray>
#include <QString>

struct x509_st; // OpenSSL's X509

// Trust by key pin: a server is accepted when the SHA-256 of its leaf certificate's
// public key, Base64-encoded, equals the pin. The key is hashed in its raw form: PKCS #1
// RSAPublicKey DER for RSA, the uncompressed X9.63 point for EC, whichever point form the
// certificate stores. Every pinned connection of the app computes the pin here.
namespace TlsPin {

// The pin of `certificate`'s key; the empty text when the certificate or key can't be read
// or is of another kind than RSA or EC.
QString publicKeyHash(const x509_st* certificate);
// The same for a certificate in DER form.
QString publicKeyHash(const QByteArray& derCertificate);

// True when `pin` is not empty and the key of `certificate` hashes to exactly it.
bool matches(const x509_st* certificate, const QString& pin);

} // namespace TlsPin
