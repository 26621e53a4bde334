#pragma once

#include <QString>

#include <functional>

class QNetworkReply;
class QNetworkRequest;
class QSslCertificate;
struct x509_st; // OpenSSL's X509

// Trust by key pin: a server is accepted when the SHA-256 of its leaf certificate's
// public key, Base64-encoded, equals the pin. The key is hashed in its raw form: PKCS #1
// RSAPublicKey DER for RSA, the uncompressed X9.63 point for EC, whichever point form the
// certificate stores. Every pinned connection of the app computes the pin here.
namespace TlsPin {

// The pin of `certificate`'s key; the empty text when the certificate or key can't be read
// or is of another kind than RSA or EC.
QString publicKeyHash(const QSslCertificate& certificate);
QString publicKeyHash(const x509_st* certificate);

// True when `pin` is not empty and the key of `certificate` hashes to exactly it.
bool matches(const x509_st* certificate, const QString& pin);

// Makes `request` skip certificate-chain verification: the pin alone decides. Only for
// requests that are then given to `enforce`.
void prepare(QNetworkRequest& request);

// Checks the pin on `reply` once its handshake is done, before any request byte is sent;
// a mismatch calls `onMismatch` and aborts the reply. Call right after sending the request.
void enforce(QNetworkReply* reply, const QString& pin, const std::function<void()>& onMismatch = {});

} // namespace TlsPin
