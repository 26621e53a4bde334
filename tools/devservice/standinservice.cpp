/*
 * A local HTTPS server that frames HTTP/1.1 requests itself. incomingConnection wraps each socket
 * in TLS under the primary or second identity. readFrom cuts requests out of a per-connection
 * buffer, and handle routes them by path to the upload, job-status or document handlers.
 * applySwitches then reshapes the answer from the switches file, and send writes it. Uploads pass
 * an identity and signature check, and their multipart form becomes a job in m_jobs. Status polls
 * on that job count up until the image is styled into a cached JPEG. The switches file is re-read
 * for each connection and each request. Every connection event and request is appended as one JSON
 * line to the log.
 */
#include "standinservice.h"

#include "contentencoding.h"
#include "formparser.h"

#include "services/cryptohelper.h"
#include "services/jobresponse.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

// Bytes buffered without finding the blank line that ends the head; beyond this the request gets a
// 400 and the connection is closed.
constexpr qsizetype maxHeadBytes = 64 * 1024;
// A Content-Length above 64 MiB is refused with 413 before any of the body is awaited.
constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;
const QByteArray apiPrefix = QByteArrayLiteral("/api/lumivex/v1");

QByteArray errorBody(const QString& text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
}

// Error answers carry {"error": text}, no extra headers, no delay and no drop; switches may still
// change them afterwards.
HttpAnswer errorAnswer(int status, const QString& text)
{
    return HttpAnswer{status, errorBody(text), "application/json", {}, false, 0};
}

// UTC to the second in ISO form, used for the job times in answers.
QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Statuses set through the switches can be any number; unlisted ones get the generic phrase
// "Status", so the status line stays well formed.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Content";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray percentDecoded(const QByteArray& text)
{
    return QByteArray::fromPercentEncoding(text);
}

} // namespace

// Decodes the upload and returns a null image when it cannot be read, which the caller reports as
// a failed job. Larger pictures are scaled to fit 1024 by 1024 with the aspect ratio kept; for
// example, 4000x3000 becomes 1024x768. Converting to RGB32 lets each scan line be treated as an
// array of QRgb.
QImage stylise(const QByteArray& picture, qint64 mode)
{
    QImage image = QImage::fromData(picture);
    if (image.isNull())
        return image;
    if (image.width() > 1024 || image.height() > 1024)
        image = image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB32);
    // Folds any 64-bit mode, negative ones included, into 0 to 3. For example, -1 % 4 is -1,
    // adding 4 gives 3, and 3 % 4 stays 3, which picks the warm tone.
    const int style = static_cast<int>(((mode % 4) + 4) % 4);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            switch (style) {
            case 0: // posterised, four levels a channel
                // Integer division maps each channel to a level from 0 to 3, and multiplying by 85
                // spreads the levels over 0 to 255; for example, 200 gives 3 and then 255, and 100
                // gives 1 and then 85.
                line[x] = qRgb((r / 64) * 85, (g / 64) * 85, (b / 64) * 85);
                break;
            case 1: // colours shifted round
                line[x] = qRgb(g, b, r);
                break;
            case 2: // inverted
                line[x] = qRgb(255 - r, 255 - g, 255 - b);
                break;
            default: { // warm tone
                // The weights add up to 100, so grey stays between 0 and 255; qMin clips the added
                // warmth.
                const int grey = (r * 30 + g * 59 + b * 11) / 100;
                line[x] = qRgb(qMin(255, grey + 40), qMin(255, grey + 20), grey);
            }
            }
        }
    }
    return image;
}

// Returns the first header whose name matches without regard to case. An absent header gives an
// empty array, which looks the same as an empty value, so hasHeader is used where presence
// matters.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Per-connection state, held by a shared_ptr that the socket's lambdas and any pending delay timer
// share, so it outlives whichever of them finishes last.
struct StandInService::Connection {
    int id = 0;
    QByteArray buffer;
    qint64 bytesReceived = 0;
    int requests = 0;
    // While set, readFrom parses no further buffered requests, which keeps the answers in request
    // order.
    bool busy = false; // an answer is being delayed
};

StandInService::StandInService(Options options, TlsIdentity primary, TlsIdentity second, QObject* parent)
    : QTcpServer(parent)
    , m_options(std::move(options))
    , m_primary(std::move(primary))
    , m_second(std::move(second))
    , m_log(m_options.logPath)
{
    // Append mode keeps the entries of earlier runs in the same log file.
    m_log.open(QIODevice::WriteOnly | QIODevice::Append);
}

// Adds a UTC time with milliseconds and writes one compact line. The flush after each entry lets a
// reader following the file see every entry at once.
void StandInService::log(const QJsonObject& entry)
{
    QJsonObject stamped = entry;
    stamped.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    m_log.write(QJsonDocument(stamped).toJson(QJsonDocument::Compact) + '\n');
    m_log.flush();
}

// A missing or unreadable file, or text that is not a JSON object, gives an empty object, which
// means no switches apply.
QJsonObject StandInService::readSwitches() const
{
    QFile file(m_options.switchesPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Overrides QTcpServer so that each accepted descriptor becomes a QSslSocket handled here, not a
// pending connection. The identity is chosen once, when the connection opens, so turning
// second_key on or off affects only later connections.
void StandInService::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const bool second = readSwitches().value(QStringLiteral("second_key")).toBool();
    const TlsIdentity& identity = second ? m_second : m_primary;
    socket->setLocalCertificate(identity.certificate);
    socket->setPrivateKey(identity.key);
    // Clients are not asked for certificates.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);

    auto connection = std::make_shared<Connection>();
    // Connection ids start at 1 and appear in every log entry of that connection.
    connection->id = ++m_connectionCount;
    log({{QStringLiteral("type"), QStringLiteral("connection")},
         {QStringLiteral("event"), QStringLiteral("opened")},
         {QStringLiteral("connection"), connection->id},
         {QStringLiteral("key"), second ? QStringLiteral("second") : QStringLiteral("primary")}});

    connect(socket, &QSslSocket::readyRead, this,
            [this, socket, connection] { readFrom(socket, connection); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket, connection] {
        log({{QStringLiteral("type"), QStringLiteral("connection")},
             {QStringLiteral("event"), QStringLiteral("closed")},
             {QStringLiteral("connection"), connection->id},
             {QStringLiteral("bytes_received"), connection->bytesReceived},
             {QStringLiteral("requests"), connection->requests}});
        socket->deleteLater();
    });
    // When an error leaves the socket unconnected, for example after a failed handshake, emitting
    // disconnected still writes the closed entry and frees the socket.
    connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            emit socket->disconnected();
    });
    // Starts the TLS handshake; readyRead then delivers decrypted request bytes.
    socket->startServerEncryption();
}

// Appends whatever arrived and then handles as many complete requests as the buffer holds, so
// pipelined requests are answered in turn. It returns to wait for more bytes whenever a head or
// body is incomplete, and on a framing error it answers 400 or 413 and closes.
void StandInService::readFrom(QSslSocket* socket, const std::shared_ptr<Connection>& shared)
{
    Connection& connection = *shared;
    const QByteArray incoming = socket->readAll();
    connection.bytesReceived += incoming.size();
    connection.buffer += incoming;
    while (!connection.busy) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (connection.buffer.size() > maxHeadBytes)
                send(socket, errorAnswer(400, QStringLiteral("Request head too large.")), true);
            return;
        }
        HttpRequest request;
        const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        // The request line must split on single spaces into exactly three fields, such as "GET
        // /lookup HTTP/1.1"; a doubled space fails.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            send(socket, errorAnswer(400, QStringLiteral("Malformed request line.")), true);
            return;
        }
        request.method = requestLine[0];
        request.target = requestLine[1];
        // A trailing CR is removed from each header line. A line with no colon, or with the colon
        // first, is rejected. Repeated names are all kept in order.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                send(socket, errorAnswer(400, QStringLiteral("Malformed header line.")), true);
                return;
            }
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // Only Content-Length framing is understood, so chunked or other transfer encodings are
        // refused.
        if (request.hasHeader("Transfer-Encoding")) {
            send(socket, errorAnswer(400, QStringLiteral("Send a Content-Length.")), true);
            return;
        }
        bool ok = true;
        // With no Content-Length the body is empty. A value that is not a number clears ok and
        // gets the 413.
        const qsizetype length =
            request.hasHeader("Content-Length") ? request.header("Content-Length").toLongLong(&ok) : 0;
        if (!ok || length < 0 || length > maxBodyBytes) {
            send(socket, errorAnswer(413, QStringLiteral("Body too large or Content-Length invalid.")), true);
            return;
        }
        // The head stays in the buffer and is parsed again once more bytes arrive.
        if (connection.buffer.size() < headEnd + 4 + length)
            return;
        request.body = connection.buffer.mid(headEnd + 4, length);
        // Removing exactly the head and body leaves the next pipelined request at the front of the
        // buffer.
        connection.buffer.remove(0, headEnd + 4 + length);
        ++connection.requests;

        const QJsonObject switches = readSwitches();
        QJsonObject entry{{QStringLiteral("type"), QStringLiteral("request")},
                          {QStringLiteral("connection"), connection.id},
                          {QStringLiteral("method"), QString::fromLatin1(request.method)},
                          {QStringLiteral("target"), QString::fromLatin1(request.target)},
                          {QStringLiteral("body_size"), request.body.size()},
                          {QStringLiteral("body_sha256"), sha256Hex(request.body)}};
        QJsonArray headerList;
        for (const auto& [name, value] : request.headers)
            headerList.append(QJsonArray{QString::fromLatin1(name), QString::fromUtf8(value)});
        entry.insert(QStringLiteral("headers"), headerList);

        HttpAnswer answer = handle(request, switches, entry);
        // Dropped connections are logged with status 0, since no status is ever sent.
        entry.insert(QStringLiteral("status"), answer.dropConnection ? 0 : answer.status);
        log(entry);

        // The connection stays open unless the client asks for "Connection: close".
        const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
        if (answer.delayMs <= 0) {
            send(socket, answer, close);
            continue;
        }
        // The answer is copied into the timer, and busy holds back later requests until it has
        // been sent. The QPointer becomes null once the socket is deleted after a disconnect, and
        // the answer is then discarded.
        connection.busy = true;
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [this, guard, answer, close, shared] {
            if (!guard)
                return;
            shared->busy = false;
            send(guard, answer, close);
            // Requests that arrived during the delay are parsed now, since no further readyRead
            // may come for them.
            if (!shared->buffer.isEmpty())
                readFrom(guard, shared);
        });
        return;
    }
}

// A drop aborts the socket without writing anything. Otherwise Content-Length is always taken from
// the final body, so switched or encoded bodies stay framed. Content-Type is left out only for an
// empty 204 or 205 answer.
void StandInService::send(QSslSocket* socket, const HttpAnswer& answer, bool close)
{
    if (answer.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.body.isEmpty() || (answer.status != 204 && answer.status != 205))
        head += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    socket->write(head + answer.body);
    // disconnectFromHost lets the pending write finish before closing.
    if (close)
        socket->disconnectFromHost();
}

// The path is the target up to any '?'. The endpoint name labels the log entry and also selects
// the switch rule, so even 404 and 405 answers can be reshaped, through the key "unknown" for
// 404s.
HttpAnswer StandInService::handle(const HttpRequest& request, const QJsonObject& switches,
                                  QJsonObject& logEntry)
{
    const QByteArray path = request.target.left(
        request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    QString endpoint;
    HttpAnswer answer;
    if (path == apiPrefix + "/generate") {
        endpoint = QStringLiteral("generate");
        answer = request.method == "POST" ? handleUpload(request, switches, logEntry)
                                          : errorAnswer(405, QStringLiteral("Use POST."));
    } else if (path.startsWith(apiPrefix + "/generate/")) {
        endpoint = QStringLiteral("job_status");
        // Ten is the length of "/generate/", so what remains is the job id still percent-encoded;
        // for example, ".../generate/job-1" gives "job-1".
        answer = request.method == "GET" ? handleJobStatus(request, path.mid(apiPrefix.size() + 10), switches)
                                         : errorAnswer(405, QStringLiteral("Use GET."));
    } else if (path == "/remote-config") {
        endpoint = QStringLiteral("remote_config");
        answer = serveFile(m_options.remoteConfigPath);
    } else if (path == "/lookup") {
        endpoint = QStringLiteral("lookup");
        answer = serveFile(m_options.lookupPath);
    } else {
        endpoint = QStringLiteral("unknown");
        answer = errorAnswer(404, QStringLiteral("No such resource."));
    }
    logEntry.insert(QStringLiteral("endpoint"), endpoint);
    applySwitches(answer, request, switches.value(endpoint).toObject());
    return answer;
}

// Applies, in order, status, body, delay, drop, redirect and then encoding, so an encoding also
// covers a redirect's emptied body. delay_ms and drop are reset from the rule, becoming 0 and
// false when absent. A redirect keeps an explicit status and otherwise uses 302. "other-host"
// keeps the full target, query included.
void StandInService::applySwitches(HttpAnswer& answer, const HttpRequest& request,
                                   const QJsonObject& rule) const
{
    if (rule.isEmpty())
        return;
    if (rule.contains(QStringLiteral("status")))
        answer.status = rule.value(QStringLiteral("status")).toInt();
    if (rule.contains(QStringLiteral("body")))
        answer.body = rule.value(QStringLiteral("body")).toString().toUtf8();
    answer.delayMs = rule.value(QStringLiteral("delay_ms")).toInt();
    answer.dropConnection = rule.value(QStringLiteral("drop")).toBool();
    const QString redirect = rule.value(QStringLiteral("redirect")).toString();
    if (!redirect.isEmpty()) {
        // "other-host" names this very server under another host name.
        const QString location = redirect == QLatin1String("other-host")
                                     ? QStringLiteral("https://localhost:%1%2")
                                           .arg(serverPort())
                                           .arg(QString::fromLatin1(request.target))
                                     : redirect;
        if (!rule.contains(QStringLiteral("status")))
            answer.status = 302;
        answer.headers.append({"Location", location.toUtf8()});
        answer.body.clear();
    }
    const QString encoding = rule.value(QStringLiteral("encoding")).toString();
    if (encoding == QLatin1String("br"))
        answer.body = ContentEncoding::encodeBrotli(answer.body);
    else if (encoding == QLatin1String("gzip"))
        answer.body = ContentEncoding::encodeGzip(answer.body);
    else if (encoding == QLatin1String("deflate"))
        answer.body = ContentEncoding::encodeDeflate(answer.body);
    else if (!encoding.isEmpty())
        answer.body = QByteArrayLiteral("\x13\x37 not a known coding");
    // The header repeats the switch text as given, so an unknown name is announced alongside a
    // body that is not in that coding.
    if (!encoding.isEmpty())
        answer.headers.append({"Content-Encoding", encoding.toUtf8()});
}

// The file is read again for every request, so edits take effect at once; a file that cannot be
// opened gives 404.
HttpAnswer StandInService::serveFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return errorAnswer(404, QStringLiteral("No document configured."));
    return HttpAnswer{200, file.readAll(), "application/json", {}, false, 0};
}

// Returns the reason for the first failed check, or nothing when all pass. The six headers must be
// present, though only X-Country must be non-empty. The device id may be empty, but otherwise it
// and the message id must be uppercase UUIDs. The platform must be exactly "ios".
std::optional<QString> StandInService::checkIdentity(const HttpRequest& request) const
{
    for (const QByteArray name :
         {"X-Request-ID", "X-Device-ID", "X-Message-ID", "X-Request-Time", "Platform", "X-Country"}) {
        if (!request.hasHeader(name))
            return QStringLiteral("Missing header %1.").arg(QString::fromLatin1(name));
    }
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString deviceId = QString::fromUtf8(request.header("X-Device-ID"));
    const QString messageId = QString::fromUtf8(request.header("X-Message-ID"));
    const QString time = QString::fromUtf8(request.header("X-Request-Time"));
    if (!deviceId.isEmpty() && !uuid.match(deviceId).hasMatch())
        return QStringLiteral("X-Device-ID is not a UUID.");
    if (!uuid.match(messageId).hasMatch())
        return QStringLiteral("X-Message-ID is not a UUID.");
    if (request.header("Platform") != "ios")
        return QStringLiteral("Unknown platform.");
    if (request.header("X-Country").isEmpty())
        return QStringLiteral("X-Country is empty.");
    // At most 18 digits always fits in a qint64, so toLongLong cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(time).hasMatch())
        return QStringLiteral("X-Request-Time is not a number of milliseconds.");
    // With the default skew of 300000 ms, a time 400 seconds away from now in either direction is
    // refused.
    if (qAbs(QDateTime::currentMSecsSinceEpoch() - time.toLongLong()) > m_options.maxClockSkewMs)
        return QStringLiteral("Stale request time.");
    // The signature is computed from the key and the three header texts and compared byte for byte
    // with X-Request-ID. An empty expected value always fails, so an empty header cannot match it.
    const QString expected = CryptoHelper::signature(m_options.signingKey, deviceId, messageId, time);
    if (expected.isEmpty() || request.header("X-Request-ID") != expected.toLatin1())
        return QStringLiteral("Invalid signature.");
    return std::nullopt;
}

// Checks run in order: identity (401), content type (400), form framing (400), part layout (400),
// mode (400). Everything after the "boundary=" prefix is used as the boundary, as sent. Once the
// form parses, the logged form summary lists the part names, so a wrong layout shows in the log.
HttpAnswer StandInService::handleUpload(const HttpRequest& request, const QJsonObject& switches,
                                        QJsonObject& logEntry)
{
    if (auto refusal = checkIdentity(request))
        return errorAnswer(401, *refusal);
    const QByteArray contentType = request.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    if (!contentType.startsWith(prefix))
        return errorAnswer(400, QStringLiteral("Expected a multipart form."));
    const QByteArray boundary = contentType.mid(prefix.size());
    QString error;
    const auto parts = parseForm(request.body, boundary, &error);
    if (!parts)
        return errorAnswer(400, error);

    QJsonObject form{{QStringLiteral("boundary"), QString::fromLatin1(boundary)}};
    QJsonArray names;
    for (const FormPart& part : *parts)
        names.append(QString::fromUtf8(part.name));
    form.insert(QStringLiteral("parts"), names);
    // Exactly four parts are required, in this order.
    if (parts->size() != 4 || (*parts)[0].name != "image" || (*parts)[1].name != "push_token" ||
        (*parts)[2].name != "mode" || (*parts)[3].name != "output_format") {
        logEntry.insert(QStringLiteral("form"), form);
        return errorAnswer(400, QStringLiteral("Expected the parts image, push_token, mode, output_format."));
    }
    const FormPart& image = (*parts)[0];
    form.insert(QStringLiteral("image_filename"), QString::fromUtf8(image.fileName));
    form.insert(QStringLiteral("image_content_type"), QString::fromUtf8(image.contentType));
    form.insert(QStringLiteral("image_size"), image.content.size());
    form.insert(QStringLiteral("image_sha256"), sha256Hex(image.content));
    form.insert(QStringLiteral("push_token"), QString::fromUtf8((*parts)[1].content));
    form.insert(QStringLiteral("mode"), QString::fromUtf8((*parts)[2].content));
    form.insert(QStringLiteral("output_format"), QString::fromUtf8((*parts)[3].content));
    logEntry.insert(QStringLiteral("form"), form);

    bool numeric = false;
    // Style numbers are 64-bit, as the app sends them.
    const qint64 mode = (*parts)[2].content.toLongLong(&numeric);
    if (!numeric)
        return errorAnswer(400, QStringLiteral("mode is not a number."));

    // The job keeps the raw upload; styling waits until the first poll after the pending ones.
    Job job;
    job.mode = mode;
    job.image = image.content;
    job.startTime = now();
    // The job_id switch, when it is a string, fixes the id; otherwise each upload gets "job-"
    // followed by a fresh UUID.
    const QString jobId =
        switches.value(QStringLiteral("job_id"))
            .toString(QStringLiteral("job-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_jobs.insert(jobId, job);
    JobResponse response;
    response.jobId = jobId;
    response.status = QStringLiteral("pending");
    response.message = QStringLiteral("Job accepted");
    response.startTime = job.startTime;
    return HttpAnswer{200, response.encode(), "application/json", {}, false, 0};
}

// encodedId is everything after "/generate/"; an empty id or one containing a slash is treated as
// unknown. The id is percent-decoded before lookup, so "job%201" finds "job 1".
HttpAnswer StandInService::handleJobStatus(const HttpRequest& request, const QByteArray& encodedId,
                                           const QJsonObject& switches)
{
    if (auto refusal = checkIdentity(request))
        return errorAnswer(401, *refusal);
    if (encodedId.isEmpty() || encodedId.contains('/'))
        return errorAnswer(404, QStringLiteral("No such job."));
    const QString jobId = QString::fromUtf8(percentDecoded(encodedId));
    auto it = m_jobs.find(jobId);
    if (it == m_jobs.end())
        return errorAnswer(404, QStringLiteral("No such job."));
    Job& job = *it;
    // Every poll counts, the pending ones included. With pendingPolls at 2, polls 1 and 2 answer
    // "processing" and poll 3 finishes the job.
    ++job.polls;
    JobResponse response;
    response.jobId = jobId;
    response.startTime = job.startTime;
    response.lastQueriedTime = now();
    // A numeric pending_polls switch overrides the option for this poll only.
    const int pendingPolls = switches.value(QStringLiteral("pending_polls")).toInt(m_options.pendingPolls);
    if (job.polls <= pendingPolls) {
        response.status = QStringLiteral("processing");
        response.message = QStringLiteral("Your picture is being made.");
        return HttpAnswer{200, response.encode(), "application/json", {}, false, 0};
    }
    response.completionTime = now();
    const bool fail = switches.value(QStringLiteral("fail_jobs")).toBool(m_options.failJobs);
    // The JPEG is made once and kept in job.result, so later polls reuse it. fail_jobs is checked
    // on every poll, so a finished job can still be reported as failed.
    if (!fail && job.result.isEmpty()) {
        const QImage styled = stylise(job.image, job.mode);
        if (!styled.isNull()) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            styled.save(&buffer, "JPEG", 85);
            job.result = QString::fromLatin1(buffer.data().toBase64());
        }
    }
    // An unreadable upload leaves the result empty and ends as failed with its own message;
    // job_error is used only for failures forced by the switch or option.
    if (fail || job.result.isEmpty()) {
        response.status = QStringLiteral("failed");
        response.error = fail ? switches.value(QStringLiteral("job_error"))
                                    .toString(QStringLiteral("The generation failed."))
                              : QStringLiteral("The uploaded picture could not be read.");
    } else {
        response.status = QStringLiteral("completed");
        response.base64Image = job.result;
    }
    return HttpAnswer{200, response.encode(), "application/json", {}, false, 0};
}
