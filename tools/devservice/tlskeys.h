#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <optional>

// A key pair and self-signed certificate for 127.0.0.1 / localhost, made with OpenSSL on
// first use and kept in the state folder so the pin stays the same across starts.
struct TlsIdentity {
    QSslKey key;
    QSslCertificate certificate;
    QString keyPath;
    QString certificatePath;
};

namespace TlsKeys {

enum class KeyType { Rsa, Ec };

// Loads `<folder>/<name>-key.pem` and `<name>-cert.pem`, making them when missing.
// Nothing (and `error` set) when they can neither be read nor made.
std::optional<TlsIdentity> loadOrCreate(const QString& folder, const QString& name, KeyType type,
                                        QString* error);

} // namespace TlsKeys
