#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct x509_st; // OpenSSL's X509

// An X.509 certificate as the TLS library holds it. Copies share it.
class TlsCertificate {
public:
    // The certificate in DER form; nothing when it can't be read.
    static std::optional<TlsCertificate> fromDer(const QByteArray& der);
    // Every certificate of a PEM text, in order; blocks that can't be read are skipped.
    static QList<TlsCertificate> fromPem(const QByteArray& pem);
    // Every certificate of a PEM file; none when the file can't be read.
    static QList<TlsCertificate> fromPemFile(const QString& path);

    [[nodiscard]] const x509_st* x509() const { return m_x509.get(); }

private:
    std::shared_ptr<x509_st> m_x509;
};

// What the server showed in a TLS handshake, as a trust evaluator sees it. It exists only
// while the evaluation runs.
class ServerTrust {
public:
    explicit ServerTrust(const x509_st* leaf)
        : m_leaf(leaf)
    {}

    // The server's own certificate; null when it sent none.
    [[nodiscard]] const x509_st* leafCertificate() const { return m_leaf; }

private:
    const x509_st* m_leaf = nullptr;
};

// The session's evaluator of a host's servers: its closure alone decides whether a server
// is trusted, inside every TLS handshake with that host, with no certificate-chain or
// host-name check besides it. A refusal ends the handshake before a request byte is written.
struct CustomPublicKeyTrustEvaluator {
    // (server trust, host name) → trusted. Runs on the session's worker thread.
    std::function<bool(const ServerTrust& trust, const QString& host)> evaluationClosure;

    // False when there is no closure.
    [[nodiscard]] bool evaluate(const ServerTrust& trust, const QString& host) const
    {
        return evaluationClosure && evaluationClosure(trust, host);
    }
};

// How a session decides which servers it talks to.
class ServerTrustPolicy {
public:
    // Every host must be evaluated, and only `host` has an evaluator: requests and redirects
    // go to `host` over https alone, and its evaluator decides on every connection.
    static ServerTrustPolicy evaluated(QString host, CustomPublicKeyTrustEvaluator evaluator);
    // Ordinary certificate verification: a chain up to one of the system's authorities or
    // of `extraAuthorities`, and the host name. Redirects may lead to any https host.
    static ServerTrustPolicy certificateAuthorities(QList<TlsCertificate> extraAuthorities = {});

    [[nodiscard]] bool isEvaluated() const { return m_evaluator.has_value(); }
    [[nodiscard]] const QString& evaluatedHost() const { return m_host; }
    // Only for an evaluated policy.
    [[nodiscard]] const CustomPublicKeyTrustEvaluator& evaluator() const { return *m_evaluator; }
    [[nodiscard]] const QList<TlsCertificate>& extraAuthorities() const { return m_extraAuthorities; }

private:
    ServerTrustPolicy() = default;

    QString m_host;
    std::optional<CustomPublicKeyTrustEvaluator> m_evaluator;
    QList<TlsCertificate> m_extraAuthorities;
};
