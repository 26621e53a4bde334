#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

// Values computed straight with OpenSSL, to check our own code against.
namespace OpenSslCheck {

// Base64 of HMAC-SHA256 of `message` under `key`.
QByteArray hmacSha256Base64(const QByteArray& key, const QByteArray& message);

// The pin of a certificate's key computed another way than the app does: Base64 SHA-256
// of the subjectPublicKey bit string (PKCS #1 for RSA, the X9.63 point for EC).
QString keyPin(const QSslCertificate& certificate);

} // namespace OpenSslCheck
