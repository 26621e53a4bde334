#pragma once

#include "core/appconfig.h"
#include "core/httpsession.h"
#include "core/multipartform.h"
#include "deviceidentity.h"
#include "jobresponse.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

// Why a service request failed. Callers look at `kind` (and `statusCode` for a rejected
// status); `description` is the text that goes into the "generate_fail" event.
struct NetworkError {
    enum class Kind {
        RejectedStatus, // an answer with a status outside 200–299; its body is not read
        Transport,      // the connection or transfer failed (time-out included)
        Trust,          // the server's key does not match the pin, or a redirect left the service host
        EmptyBody,      // a 2xx answer without a body
        Decoding,       // a 2xx body that is not a job record
    };
    Kind kind = Kind::Transport;
    int statusCode = 0; // the answer's status code, when there was an answer
    QString description;

    [[nodiscard]] bool isRejectedStatus(int code) const
    {
        return kind == Kind::RejectedStatus && statusCode == code;
    }
};

using JobResult = std::variant<JobResponse, NetworkError>;
using JobCompletion = std::function<void(const JobResult&)>;

// The client of the generation service: the upload of a picture and the job status,
// signed, over a connection pinned to the service's key (see HttpSession). Lives on the
// main thread; every completion runs there exactly once, on a later turn of the event
// loop. Answers are checked and decoded on the session's worker thread.
class NetworkManager {
public:
    // The shared instance: the application's own client while one is installed (the app
    // makes it at launch and ends it at quit, before the application object), else one
    // built from AppConfig::current() on first use and ended with the QCoreApplication (in
    // programs without the app). Main thread only.
    static NetworkManager& shared();
    // Makes `client` the shared instance until it is destroyed or another is installed.
    static void setShared(NetworkManager* client);

    // A client for the given service address, pin and signing key (tests use their own).
    // Requests still in flight when it is destroyed are cancelled: they end without their
    // completion, and the session's worker is stopped and joined before this returns.
    explicit NetworkManager(AppConfig config);
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // Uploads `imageData` (JPEG when `isJpeg`, else PNG) with the style number `mode`.
    void generateImage(const QByteArray& imageData, bool isJpeg, qint64 mode, JobCompletion completion);
    // Asks for the state of a job. A job id that cannot form a request address sends
    // nothing and never calls `completion`.
    void checkJobStatus(const QString& jobId, JobCompletion completion);

    // Fills `form` with the upload's four parts, in order.
    static void appendGenerateForm(MultipartForm& form, bool isJpeg, const QByteArray& imageData,
                                   const QString& pushToken, qint64 mode);
    // Reports the outcome: a failure is logged ("generate_fail") before the completion
    // runs, a success ("generate_success") after it.
    static void handleJobResponse(const JobResult& result, const JobCompletion& completion);

    // True when the key of the server's leaf certificate hashes to `pinnedHash`
    // (TlsPin::publicKeyHash: PKCS #1 for RSA, the uncompressed X9.63 point for EC).
    static bool matchesPinnedKey(const ServerTrust& serverTrust, const QString& pinnedHash);
    // The one evaluator of the session, for the service host: its closure asks
    // matchesPinnedKey with the pinned hash, whatever the host name.
    [[nodiscard]] const CustomPublicKeyTrustEvaluator& trustEvaluator() const { return m_trustEvaluator; }

    // The address of the job-status request, or nothing when the id cannot form one.
    [[nodiscard]] std::optional<QUrl> jobStatusUrl(const QString& jobId) const;
    [[nodiscard]] QUrl generateUrl() const;

    // The identity headers both requests carry, in order ("Content-Type" only for the
    // job status), with `deviceId` from DeviceIdentity, and the session's default headers.
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> identityHeaders(bool forJobStatus,
                                                                       const QString& deviceId) const;
    static QList<QPair<QByteArray, QByteArray>> sessionHeaders();
    static QByteArray acceptLanguage(); // from the user's own preferred languages
    static QByteArray acceptLanguage(const QStringList& preferredLanguages);
    static QByteArray userAgent();
    // The region of the user's locale ("CH"), "Unknown" when its name gives none.
    static QByteArray countryCode();
    static QByteArray countryCode(const QString& localeName); // "de_CH.UTF-8", "en", "C"
    // The languages the user asked for, in order, as BCP 47 tags: the ones the app set,
    // else the LANGUAGE list, else the locale's own; none derived from them.
    static QStringList preferredLanguages();
    // A request to `url` with every header the session sends, in order.
    [[nodiscard]] SessionRequest makeRequest(const QUrl& url, bool forJobStatus,
                                             const QString& deviceId) const;
    // What a request's outcome means for the caller: status validation first, then the
    // body's decoding as a job record.
    static JobResult jobResult(const SessionResponse& response);

    // Time-outs: how long a request may go without any byte moving before it fails. The
    // job status sets 60 seconds; the upload has the session's default, also 60 seconds.
    // Tests shorten them.
    void setStatusTimeout(std::chrono::milliseconds timeout) { m_statusTimeout = timeout; }
    void setUploadTimeout(std::chrono::milliseconds timeout) { m_uploadTimeout = timeout; }
    [[nodiscard]] std::chrono::milliseconds statusTimeout() const { return m_statusTimeout; }
    [[nodiscard]] std::chrono::milliseconds uploadTimeout() const { return m_uploadTimeout; }
    // Uploads at least this large are sent from a temporary file; tests lower it.
    void setFileThreshold(qint64 bytes) { m_fileThreshold = bytes; }

    // Called with each encoded upload before it is sent (tests look at where it is kept).
    void setFormObserver(std::function<void(EncodedForm&)> observer) { m_formObserver = std::move(observer); }

    [[nodiscard]] const AppConfig& config() const { return m_config; }

private:
    void sendGenerate(const QUrl& url, const DeviceIdentity::Values& identity, const QByteArray& imageData,
                      bool isJpeg, qint64 mode, JobCompletion completion);
    void send(SessionRequest request, JobCompletion completion);

    AppConfig m_config;
    CustomPublicKeyTrustEvaluator m_trustEvaluator;
    std::unique_ptr<HttpSession> m_session; // made on the first request
    // Outcomes queued for the main thread find it gone when this client was destroyed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::chrono::milliseconds m_statusTimeout{60'000};
    std::chrono::milliseconds m_uploadTimeout{60'000};
    qint64 m_fileThreshold = MultipartForm::encodingMemoryThreshold;
    std::function<void(EncodedForm&)> m_formObserver;
};
