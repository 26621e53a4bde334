#pragma once

#include "servertrust.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class EncodedForm;

// One request as the session sends it.
struct SessionRequest {
    QByteArray method; // "GET" or "POST"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // in wire order, each name once
    std::shared_ptr<EncodedForm> body;            // POST only
    // How long the request may go without any byte moving (connecting included).
    std::chrono::milliseconds idleTimeout{60'000};
};

// How a request ended: the last answer's status and its decoded body, or why it failed.
struct SessionResponse {
    enum class Failure {
        None,
        Transport,             // connection, transfer, time-out, too many redirects
        TooLarge,              // the answer's head or body is past its cap
        Content,               // the answer's content coding could not be undone within the cap
        TrustEvaluationFailed, // the host's trust evaluator refused the server (a key pin that does not
                               // match)
        CertificateRejected,   // ordinary verification refused the server's certificate or its name
        UntrustedHost,         // the request or a redirect left https, or went to a host without an evaluator
    };
    Failure failure = Failure::None;
    QString reason;     // for failures: what went wrong, one sentence
    int statusCode = 0; // of the final answer, when there was one
    QByteArray body;    // decoded; only for answers with a status of 200 to 299
};

// The app's HTTP session, over libcurl with OpenSSL on a worker thread of its own. Every
// client of the app uses it; each makes its own session with the trust it needs.
//
// - Servers are trusted by the session's ServerTrustPolicy: either the evaluator of its one
//   host decides inside every TLS handshake (a key pin), or ordinary certificate
//   verification does. Either way a refused server gets nothing but the handshake.
// - Each request uses a connection of its own and is sent at most once: nothing is
//   retried, a lost connection is that request's failure.
// - Redirects are followed only over https, at most `maxRedirects` times, and with an
//   evaluated host only to that host: 301, 302 and 303 turn a POST into a GET, 307 and 308
//   keep method and body.
// - The answer's head is capped, and so is its body, before and after decoding. Answers
//   with a status outside 200 to 299 are not read past their head.
class HttpSession {
public:
    struct Limits {
        qsizetype maxHeaderBytes = 64 * 1024;
        qsizetype maxBodyBytes = 32 * 1024 * 1024; // raw, and again decoded
        int maxRedirects = 10;
    };

    HttpSession(ServerTrustPolicy trust, Limits limits);
    explicit HttpSession(ServerTrustPolicy trust);
    // Stops the worker; requests in flight end without their handler.
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Starts `request` at once. `done` runs exactly once on the session's worker thread
    // (so it may do heavy work, but must hop to the main thread before touching its
    // state), unless the session is destroyed first. Callable from any thread.
    void start(SessionRequest request, std::function<void(SessionResponse)> done);

    // How many sessions' workers run in this process now (for tests of the app's end).
    static int runningWorkers();

private:
    struct Worker;
    std::unique_ptr<Worker> d;
};
