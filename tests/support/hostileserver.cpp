#include "hostileserver.h"

#include "core/tlspin.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Every poll and socket timeout uses this tick, so each loop notices `stopping` within about 50
// ms.
constexpr int pollMs = 50;
// If the buffer grows past 1 MiB without a blank line, reading stops and the connection closes
// unanswered.
constexpr qsizetype maxRequestHead = 1024 * 1024;

// Builds a self-signed X.509 v3 certificate, since version 2 is zero-based: subject and issuer are
// the same name and it is signed with its own key. It is valid from an hour ago to a day from now.
// Returns null on failure.
X509* makeCertificate(EVP_PKEY* key)
{
    X509* x509 = X509_new();
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
    X509_set_pubkey(x509, key);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(x509, name);
    // The name ordinary certificate checks look for, for tests that trust it as an authority.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    if (!names) {
        X509_free(x509);
        return nullptr;
    }
    X509_add_ext(x509, names, -1);
    X509_EXTENSION_free(names);
    if (X509_sign(x509, key, EVP_sha256()) <= 0) {
        X509_free(x509);
        return nullptr;
    }
    return x509;
}

} // namespace

QByteArray HostileServer::Request::header(const QByteArray& name) const
{
    // Splits on '\n' alone, so each line keeps its '\r', which trimmed() removes. The first
    // matching line wins: "Content-Length: 12\r" gives "12" for name "content-length".
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

struct HostileServer::Private {
    Key keyType;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    mutable std::mutex mutex;
    // Threads are only added, never removed, until the destructor joins them all.
    std::vector<std::thread> handlers; // guarded by mutex
    Script script;                     // guarded by mutex
    QList<Request> requests;           // guarded by mutex
    QList<Connection> connections;     // guarded by mutex

    void acceptLoop();
    void serve(int socket, qsizetype index);
    // Connections are only ever appended, so a handler's index stays valid for the server's
    // lifetime.
    void update(qsizetype index, const std::function<void(Connection&)>& change)
    {
        std::lock_guard lock(mutex);
        change(connections[index]);
    }

    // Waits until `socket` is readable (or SSL has bytes buffered); false when stopping.
    bool waitReadable(SSL* ssl, int socket) const
    {
        while (!stopping) {
            // Bytes SSL has already decrypted don't make the socket readable, so polling first
            // could wait on data that has in fact arrived.
            if (SSL_pending(ssl) > 0)
                return true;
            pollfd entry{socket, POLLIN, 0};
            // A timeout (0) loops to recheck `stopping`; a poll error gives up.
            const int ready = ::poll(&entry, 1, pollMs);
            if (ready > 0)
                return true;
            if (ready < 0)
                return false;
        }
        return false;
    }
};

HostileServer::HostileServer(Key key)
    : d(std::make_unique<Private>())
{
    d->keyType = key;
}

HostileServer::~HostileServer()
{
    // The order matters. Set the flag so loops exit within a tick, wake the listener, then join
    // the acceptor before taking the handler list, so no thread is added after the swap.
    d->stopping = true;
    if (d->listener >= 0)
        ::shutdown(d->listener, SHUT_RDWR);
    if (d->acceptor.joinable())
        d->acceptor.join();
    std::vector<std::thread> handlers;
    {
        std::lock_guard lock(d->mutex);
        // Handlers are joined outside the lock, because they take the same mutex in update();
        // joining while holding it would deadlock.
        handlers.swap(d->handlers);
    }
    for (std::thread& handler : handlers)
        handler.join();
    // Closed only after the acceptor is joined, so it never polls a closed descriptor.
    if (d->listener >= 0)
        ::close(d->listener);
    // These free functions accept null, so destruction also works after start() failed partway.
    SSL_CTX_free(d->context);
    X509_free(d->certificate);
    EVP_PKEY_free(d->key);
}

bool HostileServer::start()
{
    // A client that hangs up while an answer is being written must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    // Ec and EcCompressed both use P-256; EcCompressed only changes how the public point is
    // encoded below.
    d->key = d->keyType == Key::Rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    if (!d->key)
        return false;
    if (d->keyType == Key::EcCompressed &&
        !EVP_PKEY_set_utf8_string_param(d->key, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                        OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_COMPRESSED))
        return false;
    d->certificate = makeCertificate(d->key);
    d->context = SSL_CTX_new(TLS_server_method());
    // On failure the objects already made stay in `d` for the destructor to free.
    if (!d->certificate || !d->context || SSL_CTX_use_certificate(d->context, d->certificate) != 1 ||
        SSL_CTX_use_PrivateKey(d->context, d->key) != 1)
        return false;

    d->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 (from the zeroed address) lets the kernel pick a free port, which getsockname reads
    // back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(d->listener, 16) != 0 ||
        ::getsockname(d->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // Started last, once the context and port are ready, because the thread uses both at once.
    d->acceptor = std::thread([this] { d->acceptLoop(); });
    return true;
}

QString HostileServer::url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QString HostileServer::pin() const
{
    return TlsPin::publicKeyHash(d->certificate);
}

QByteArray HostileServer::certificatePem() const
{
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into `pem` before
    // the BIO is freed.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, d->certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return pem;
}

void HostileServer::setScript(Script script)
{
    std::lock_guard lock(d->mutex);
    // serve() copies the script under this lock, so a request already being handled keeps the
    // script it started with.
    d->script = std::move(script);
}

void HostileServer::answerAlways(Action action)
{
    setScript([action](const Request&) { return action; });
}

QList<HostileServer::Request> HostileServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<HostileServer::Connection> HostileServer::connections() const
{
    std::lock_guard lock(d->mutex);
    return d->connections;
}

qint64 HostileServer::bytesReceived() const
{
    qint64 total = 0;
    // Sums a snapshot; connections accepted after this call are not counted.
    for (const Connection& connection : connections())
        total += connection.bytesReceived;
    return total;
}

bool HostileServer::refusedEveryHandshake() const
{
    const QList<Connection> all = connections();
    // With no connections at all this returns true too.
    return std::none_of(all.cbegin(), all.cend(), [](const Connection& connection) {
        return connection.handshakeDone || connection.bytesReceived > 0 || connection.requests > 0;
    });
}

QByteArray HostileServer::response(int status, const QList<QByteArray>& headers, const QByteArray& body)
{
    // Example: response(200, {}, "hi") gives "HTTP/1.1 200 Scripted\r\nContent-Length:
    // 2\r\nConnection: close\r\n\r\nhi".
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    bool hasLength = false;
    for (const QByteArray& header : headers) {
        bytes += header + "\r\n";
        // A Transfer-Encoding header also suppresses the added length, so a test can send chunked
        // or contradictory framing as given.
        hasLength = hasLength || header.toLower().startsWith("content-length:") ||
                    header.toLower().startsWith("transfer-encoding:");
    }
    if (!hasLength)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n" + body;
    return bytes;
}

void HostileServer::Private::acceptLoop()
{
    while (!stopping) {
        pollfd entry{listener, POLLIN, 0};
        if (::poll(&entry, 1, pollMs) <= 0)
            continue;
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Appending the record and starting its thread under one lock keeps index and thread
        // paired for the destructor's swap.
        std::lock_guard lock(mutex);
        connections.append(Connection{});
        const qsizetype index = connections.size() - 1;
        handlers.emplace_back([this, socket, index] { serve(socket, index); });
    }
}

void HostileServer::Private::serve(int socket, qsizetype index)
{
    // Socket calls give up now and then, so that every loop sees a stop in time.
    const timeval tick{0, pollMs * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, socket);
    // Only WANT_READ/WANT_WRITE, which the socket timeouts produce, are retried; any other error
    // ends the step.
    auto retry = [&](int result) {
        const int error = SSL_get_error(ssl, result);
        return !stopping && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE);
    };
    // A client that refuses the key ends the handshake with an alert.
    int result = SSL_accept(ssl);
    // A client that rejects the certificate or key fails here, so handshakeDone stays false and no
    // request is read.
    while (result != 1 && retry(result))
        result = SSL_accept(ssl);
    const bool accepted = result == 1;
    if (accepted)
        update(index, [](Connection& connection) { connection.handshakeDone = true; });

    QByteArray buffer;
    char chunk[16 * 1024];
    // Reads what comes next into `buffer`; false when the connection ends or we stop.
    auto readMore = [&] {
        while (waitReadable(ssl, socket)) {
            const int got = SSL_read(ssl, chunk, sizeof chunk);
            if (got <= 0 && retry(got))
                continue;
            if (got <= 0)
                return false;
            buffer.append(chunk, got);
            update(index, [got](Connection& connection) { connection.bytesReceived += got; });
            return true;
        }
        return false;
    };
    // One request per connection: its head, then as many body bytes as Content-Length says.
    while (accepted && !stopping) {
        qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // Reads until the blank line, the buffer limit or the end of the connection.
        while (headEnd < 0 && buffer.size() <= maxRequestHead && readMore())
            headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        Request request;
        // Keeps the last header's CRLF but not the blank line. For "GET / HTTP/1.1\r\nHost:
        // x\r\n\r\n", headEnd is 23, the head is the first 25 bytes and the body starts at 27.
        request.head = buffer.left(headEnd + 2);
        const QList<QByteArray> requestLine = request.head.left(request.head.indexOf("\r\n")).split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // A missing or non-numeric Content-Length reads as 0, so no body is awaited.
        const qsizetype length = request.header("Content-Length").toLongLong();
        // If the peer closes early, the body is just shorter than the length claimed.
        while (buffer.size() < headEnd + 4 + length && readMore()) {
        }
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);

        Script current;
        {
            std::lock_guard lock(mutex);
            requests.append(request);
            ++connections[index].requests;
            // The script is copied here and called outside the lock, so it may call requests() or
            // connections() without deadlocking on this non-recursive mutex.
            current = script;
        }
        // No script set: every request gets a 404.
        const Action action = current ? current(request) : Action{Action::Kind::Answer, response(404)};
        if (action.kind == Action::Kind::CloseAfterRequest)
            break;
        if (action.kind == Action::Kind::Stall) {
            // Keeps reading, and counting bytes, until the client closes or the server stops.
            while (readMore()) {
            }
            break;
        }
        qsizetype written = 0;
        // Writes at most 64 KiB per call and stops early on `stopping` or a hard error.
        while (written < action.bytes.size() && !stopping) {
            const int sent =
                SSL_write(ssl, action.bytes.constData() + written,
                          static_cast<int>(qMin<qsizetype>(action.bytes.size() - written, 64 * 1024)));
            if (sent <= 0 && retry(sent))
                continue;
            if (sent <= 0)
                break;
            written += sent;
        }
        break; // every answer closes its connection
    }
    // close_notify is only sent once a handshake has completed.
    if (accepted)
        SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(socket);
}
