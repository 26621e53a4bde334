#include "opensslcheck.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace OpenSslCheck {

QByteArray hmacSha256Base64(const QByteArray& key, const QByteArray& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toBase64();
}

} // namespace OpenSslCheck
