/*
 * Serves canned HTTPS answers on loopback for network tests. start makes a fresh P-256 key and
 * self-signed certificate, then listens. Each accepted connection becomes a QSslSocket using that
 * certificate; it buffers input until a blank line ends the headers, records the request line,
 * writes the current status, body and extra headers, and closes. setAnswer may change the answer
 * between requests. Sockets are children of the server and delete themselves on disconnect or
 * error.
 */
#include "testhttpsserver.h"

#include <QSslSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// Lets unique_ptr release OpenSSL objects through the free function given as the template
// argument.
template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};

QByteArray readBio(BIO* bio)
{
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied into the QByteArray before
    // the BIO is freed.
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(length));
}

// A request larger than 64 KiB is dropped, and so is a connection still open after 5 seconds.
constexpr int kMaxRequestBytes = 64 * 1024;
constexpr int kConnectionTimeoutMs = 5000;

} // namespace

bool makeSelfSignedCertificate(QSslCertificate* certificate, QSslKey* key)
{
    std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>> pkey(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, Deleter<X509_free>> x509(X509_new());
    if (!pkey || !x509)
        return false;
    // The value 2 means X.509 version 3, which is needed for the subjectAltName extension added
    // below.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    // Valid from an hour ago until a day ahead, so a small clock difference does not make the
    // certificate "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
    X509_set_pubkey(x509.get(), pkey.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The issuer is the subject itself and the signature below uses the certificate's own key,
    // which makes it self-signed.
    X509_set_issuer_name(x509.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509.get(), x509.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    if (!san)
        return false;
    // X509_add_ext stores a copy of the extension, so the original is freed right after.
    X509_add_ext(x509.get(), san, -1);
    X509_EXTENSION_free(san);
    if (X509_sign(x509.get(), pkey.get(), EVP_sha256()) <= 0)
        return false;

    std::unique_ptr<BIO, Deleter<BIO_free>> certBio(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, Deleter<BIO_free>> keyBio(BIO_new(BIO_s_mem()));
    // The key is written without a cipher, so QSslKey reads it without a passphrase.
    if (!PEM_write_bio_X509(certBio.get(), x509.get()) ||
        !PEM_write_bio_PrivateKey(keyBio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return false;
    *certificate = QSslCertificate(readBio(certBio.get()), QSsl::Pem);
    *key = QSslKey(readBio(keyBio.get()), QSsl::Ec, QSsl::Pem);
    // A PEM text Qt cannot parse shows up as a null certificate or key.
    return !certificate->isNull() && !key->isNull();
}

TestHttpsServer::TestHttpsServer() = default;

bool TestHttpsServer::start()
{
    // Port 0 lets the system pick a free port; url() reads it back through serverPort().
    return makeSelfSignedCertificate(&m_certificate, &m_key) && listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

void TestHttpsServer::setAnswer(int httpStatus, const QByteArray& body, const QList<QByteArray>& headers)
{
    m_status = httpStatus;
    m_body = body;
    m_headers = headers;
}

void TestHttpsServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // The timer uses socket as its context, so it is dropped if the socket is deleted first;
    // otherwise it aborts a connection after 5 seconds.
    QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });

    // Each connection has its own buffer, shared with the handler, because one request can arrive
    // spread over several readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() > kMaxRequestBytes) {
            socket->abort();
            return;
        }
        // Only the headers are waited for; any request body after the blank line is not read.
        if (!buffer->contains("\r\n\r\n"))
            return;
        // The request line is everything before the first CRLF, for example "GET /path HTTP/1.1".
        m_requests.append(buffer->left(buffer->indexOf("\r\n")));
        buffer->clear();
        // Content-Length is the body's size in bytes, and Connection: close tells the client that
        // no further request is served on this socket.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) +
                            " Canned\r\n"
                            "Content-Type: application/json\r\n"
                            "Content-Length: " +
                            QByteArray::number(m_body.size()) +
                            "\r\n"
                            "Connection: close\r\n";
        for (const QByteArray& header : m_headers)
            answer += header + "\r\n";
        answer += "\r\n" + m_body;
        socket->write(answer);
        // disconnectFromHost closes only after the written answer has been sent, which then
        // triggers the disconnected handler's deleteLater.
        socket->disconnectFromHost();
    });
    // The handshake starts only after every handler is connected, so no readyRead or error is
    // missed.
    socket->startServerEncryption();
}
