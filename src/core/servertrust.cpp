/*
 * Builds certificates from DER, PEM text or a PEM file, and the two kinds of trust policy. Each
 * certificate read is held in a shared_ptr that frees it with X509_free, so copies of a
 * TlsCertificate share one certificate and the last copy to go frees it.
 */
#include "servertrust.h"

#include <QFile>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

std::shared_ptr<x509_st> owned(X509* certificate)
{
    return std::shared_ptr<x509_st>(certificate, [](X509* x509) { X509_free(x509); });
}

} // namespace

std::optional<TlsCertificate> TlsCertificate::fromDer(const QByteArray& der)
{
    // Empty input is refused before OpenSSL parses anything.
    if (der.isEmpty())
        return std::nullopt;
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &cursor, der.size());
    if (!x509)
        return std::nullopt;
    TlsCertificate certificate;
    certificate.m_x509 = owned(x509);
    return certificate;
}

QList<TlsCertificate> TlsCertificate::fromPem(const QByteArray& pem)
{
    QList<TlsCertificate> certificates;
    // Block by block, so that one damaged block leaves the others readable.
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray end = QByteArrayLiteral("-----END CERTIFICATE-----");
    for (qsizetype from = pem.indexOf(begin); from >= 0; from = pem.indexOf(begin, from + 1)) {
        const qsizetype to = pem.indexOf(end, from);
        // With no end marker after this start, no later block can be whole, so the search stops.
        if (to < 0)
            break;
        const QByteArray block = pem.mid(from, to + end.size() - from);
        BIO* bio = BIO_new_mem_buf(block.constData(), static_cast<int>(block.size()));
        // If no BIO can be made, the certificates read so far are returned.
        if (!bio)
            break;
        if (X509* x509 = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            TlsCertificate certificate;
            certificate.m_x509 = owned(x509);
            certificates.append(std::move(certificate));
        }
        BIO_free(bio);
    }
    return certificates;
}

QList<TlsCertificate> TlsCertificate::fromPemFile(const QString& path)
{
    QFile file(path);
    // A file of authorities is a few kilobytes; a larger one is not one.
    constexpr qint64 maximumBytes = 4 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 4 MiB are read; a block cut off there has no end marker and ends the search.
    return fromPem(file.read(maximumBytes));
}

ServerTrustPolicy ServerTrustPolicy::evaluated(QString host, CustomPublicKeyTrustEvaluator evaluator)
{
    ServerTrustPolicy policy;
    policy.m_host = std::move(host);
    policy.m_evaluator = std::move(evaluator);
    return policy;
}

// With no evaluator the policy is not evaluated, and its host stays empty.
ServerTrustPolicy ServerTrustPolicy::certificateAuthorities(QList<TlsCertificate> extraAuthorities)
{
    ServerTrustPolicy policy;
    policy.m_extraAuthorities = std::move(extraAuthorities);
    return policy;
}
