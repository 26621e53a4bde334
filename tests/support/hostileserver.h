#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct x509_st;

// A scripted HTTPS server on 127.0.0.1 for trying the generation client against a
// hostile or broken peer. It runs on threads of its own (blocking OpenSSL sockets), so it
// answers whatever the test's main thread is doing, and it counts every byte each
// connection delivered after decryption: a connection whose handshake the client
// refused shows 0.
class HostileServer {
public:
    enum class Key { Rsa, Ec, EcCompressed }; // EcCompressed: the certificate stores the point compressed

    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray head; // request line and header lines, as received
        QByteArray body;
        [[nodiscard]] QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    };

    struct Action {
        enum class Kind {
            Answer,            // write `bytes`, then close
            CloseAfterRequest, // read the whole request, close without a byte of answer
            Stall,             // read the whole request, then say nothing until stopped
        };
        Kind kind = Kind::Answer;
        QByteArray bytes;
    };
    using Script = std::function<Action(const Request&)>;

    struct Connection {
        bool handshakeDone = false;
        qint64 bytesReceived = 0; // application bytes, after decryption
        int requests = 0;
    };

    explicit HostileServer(Key key = Key::Ec);
    ~HostileServer(); // stops and joins every thread
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // Listens on a free loopback port; false when the key or socket can't be made.
    bool start();
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString
    url(const QString& path = QStringLiteral("/")) const; // https://127.0.0.1:<port><path>
    [[nodiscard]] QString pin() const;                    // the key's pin, as the app computes it
    [[nodiscard]] QByteArray certificatePem() const;

    // What every request gets from now on; called on the server's threads.
    void setScript(Script script);
    void answerAlways(Action action);

    [[nodiscard]] QList<Request> requests() const;
    [[nodiscard]] QList<Connection> connections() const;
    [[nodiscard]] qint64 bytesReceived() const; // over all connections
    // True when no connection got past its handshake, so not one request byte arrived.
    [[nodiscard]] bool refusedEveryHandshake() const;

    // An answer with the given status, extra header lines (without line ends) and body;
    // Content-Length is added unless a header line names it.
    static QByteArray response(int status, const QList<QByteArray>& headers = {},
                               const QByteArray& body = {});
    // The action that writes `bytes`; one that answers `status` with a Location header.
    static Action answer(const QByteArray& bytes) { return {Action::Kind::Answer, bytes}; }
    static Action redirect(int status, const QString& location)
    {
        return answer(response(status, {"Location: " + location.toUtf8()}));
    }

private:
    struct Private;
    std::unique_ptr<Private> d;
    quint16 m_port = 0;
};
