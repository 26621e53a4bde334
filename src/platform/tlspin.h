#pragma once

#include <QString>

#include <functional>

class QNetworkReply;
class QNetworkRequest;
class QSslCertificate;

// Trust by key pin: a server is accepted when the SHA-256 of its leaf certificate's
// public key, Base64-encoded, equals the pin. The key is hashed in its raw form: PKCS #1
// for RSA, the X9.63 point for EC (the same bytes `openssl ... -RSAPublicKey_out` hashes).
namespace TlsPin {

// The pin of `certificate`'s key; the empty text when the certificate or key can't be read.
QString publicKeyHash(const QSslCertificate& certificate);

// Makes `request` skip certificate-chain verification: the pin alone decides. Only for
// requests that are then given to `enforce`.
void prepare(QNetworkRequest& request);

// Checks the pin on `reply` once its handshake is done, before any request byte is sent;
// a mismatch calls `onMismatch` and aborts the reply. Call right after sending the request.
void enforce(QNetworkReply* reply, const QString& pin, const std::function<void()>& onMismatch = {});

} // namespace TlsPin
