#pragma once

#include <QByteArray>

// Values computed straight with OpenSSL, to check our own code against.
namespace OpenSslCheck {

// Base64 of HMAC-SHA256 of `message` under `key`.
QByteArray hmacSha256Base64(const QByteArray& key, const QByteArray& message);

} // namespace OpenSslCheck
