// devservice: a local stand-in of the Lumivex generation service, for development and
// tests. Not part of the app.

#include "standinservice.h"
#include "tlskeys.h"

#include "core/tlspin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

namespace {

const char* description = R"(Local stand-in of the Lumivex generation service (development and tests only).

Serves HTTPS on 127.0.0.1 with a self-signed key made on first start and kept in the
state folder. When listening it prints one line to standard output:

  devservice-ready port=<port> pin=<pin> second-pin=<pin> url=https://127.0.0.1:<port> log=<file> switches=<file> remote-config=<file> lookup=<file> signing-key-file=<file>

pin is the Base64 SHA-256 of the key as the app pins it (pinned_key_hash); the app's
service_base_url is <url>/api/lumivex/v1.

Endpoints:
  POST /api/lumivex/v1/generate        multipart upload; identity headers and signature checked (401 on failure)
  GET  /api/lumivex/v1/generate/<id>   job status: "processing" for --pending-polls polls, then "completed"
                                       (Base64 JPEG of the upload, styled by its mode) or "failed"
  GET  /remote-config                  the remote-configuration document (JSON file)
  GET  /lookup                         the store lookup document (JSON file)

Every request ({"type":"request", method, target, headers, body_size, body_sha256, form, status})
and connection ({"type":"connection", "event":"opened"|"closed", bytes_received}) is appended as
a JSON line to the log file. Fields of the ready line are separated by single spaces, so keep
spaces out of the state folder's path.

Switches: a JSON file read at every request (edit it while running), for example
  {"generate": {"status": 500}, "job_status": {"body": "{\"job_id\":", "encoding": "gzip", "delay_ms": 200},
   "remote_config": {"redirect": "other-host"}, "second_key": true, "pending_polls": 0, "fail_jobs": true,
   "job_error": "text", "job_id": "fixed id"}
Per endpoint (generate, job_status, remote_config, lookup): status, body (exact text, "" for
none), delay_ms, drop (close without answering), redirect (a URL, or "other-host" for this
server as https://localhost:<port>), encoding (br, gzip, deflate; anything else sends damaged
data). second_key serves new connections under a second key, so the pin no longer matches;
pending_polls and fail_jobs override the options; job_id fixes the id of the next uploads.)";

// Returns the request-signing key as text, taken from --signing-key when given, otherwise from a
// file. A problem is reported only through *error, and the text is still returned, so callers must
// test error rather than the result. *keyFile is left untouched when the key comes from the
// command line; main turns that empty path into "-" in the ready line.
QString readSigningKey(const QCommandLineParser& parser, const QString& stateFolder, QString* keyFile,
                       QString* error)
{
    // Exactly 64 lowercase hexadecimal characters, the text form of 32 bytes; uppercase digits are
    // rejected.
    static const QRegularExpression format(QStringLiteral("^[0-9a-f]{64}$"));
    if (parser.isSet(QStringLiteral("signing-key"))) {
        const QString key = parser.value(QStringLiteral("signing-key"));
        // An ill-formed key is still returned; only the error text marks it as unusable.
        if (!format.match(key).hasMatch())
            *error = QStringLiteral("--signing-key must be 64 lowercase hexadecimal characters");
        return key;
    }
    *keyFile = parser.isSet(QStringLiteral("signing-key-file"))
                   ? parser.value(QStringLiteral("signing-key-file"))
                   : QDir(stateFolder).filePath(QStringLiteral("signing-key"));
    QFile file(*keyFile);
    // A key is made only for the default path, so a named --signing-key-file that does not exist
    // is not created and fails at the open below.
    if (!file.exists() && !parser.isSet(QStringLiteral("signing-key-file"))) {
        QByteArray key;
        // Each pass adds one random byte as two hex digits. bounded(256) gives 0 to 255, and
        // adding 256 gives a value whose hex always has three digits, so right(2) keeps a leading
        // zero. For example, 10 becomes 266, which is "10a" in hex and then "0a". Thirty-two
        // passes give the 64 characters the format needs.
        for (int i = 0; i < 32; ++i)
            key += QByteArray::number(QRandomGenerator::system()->bounded(256) + 256, 16).right(2);
        // QSaveFile writes beside the target and renames on commit, so a half-written key file
        // never appears. If open fails, nothing is written and the read below reports the error.
        QSaveFile out(*keyFile);
        if (out.open(QIODevice::WriteOnly)) {
            // Only the owner may read or write the key file.
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            out.write(key + '\n');
            out.commit();
        }
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the signing key file %1").arg(*keyFile);
        return {};
    }
    // trimmed() removes the newline written above, and any whitespace left by hand edits, before
    // the format check.
    const QString key = QString::fromLatin1(file.readAll()).trimmed();
    if (!format.match(key).hasMatch())
        *error = QStringLiteral("%1 must hold 64 lowercase hexadecimal characters").arg(*keyFile);
    return key;
}

// Creates a document only when none exists, so edits to the state folder survive restarts. Write
// failures are silent; the service then answers 404 for that document.
void writeDefault(const QString& path, const QByteArray& content)
{
    if (QFile::exists(path))
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}

// Every startup failure goes to standard error with exit status 2. Standard output is kept for the
// ready line alone.
int fail(const QString& message)
{
    std::fprintf(stderr, "devservice: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Parses the options and checks each one, prepares the state folder, the signing key and the
// default documents, and loads or makes the two TLS identities. It then listens and prints the
// ready line. Every check runs before listening, so a bad option never leaves a half-started
// server.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("state"),
         QStringLiteral("Folder for keys, documents and logs (default ./devservice-state)."),
         QStringLiteral("folder"), QStringLiteral("devservice-state")},
        {QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1; 0 picks a free one (default 0)."),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("key-type"), QStringLiteral("rsa (default) or ec (P-256)."), QStringLiteral("type"),
         QStringLiteral("rsa")},
        {QStringLiteral("signing-key"),
         QStringLiteral("The request-signing key (64 lowercase hex characters)."), QStringLiteral("hex")},
        {QStringLiteral("signing-key-file"),
         QStringLiteral("File holding the signing key (default <state>/signing-key, made when missing)."),
         QStringLiteral("file")},
        {QStringLiteral("pending-polls"), QStringLiteral("Status polls a job stays pending (default 2)."),
         QStringLiteral("n"), QStringLiteral("2")},
        {QStringLiteral("fail-jobs"), QStringLiteral("Jobs end as failed instead of completed.")},
        {QStringLiteral("max-clock-skew"),
         QStringLiteral("Seconds a request time may differ from now (default 300)."),
         QStringLiteral("seconds"), QStringLiteral("300")},
        {QStringLiteral("switches"), QStringLiteral("Switches file (default <state>/switches.json)."),
         QStringLiteral("file")},
        {QStringLiteral("log"), QStringLiteral("Request log, JSON lines (default <state>/requests.jsonl)."),
         QStringLiteral("file")},
        {QStringLiteral("remote-config"),
         QStringLiteral("Remote-configuration document (default <state>/remote-config.json)."),
         QStringLiteral("file")},
        {QStringLiteral("lookup"), QStringLiteral("Store lookup document (default <state>/lookup.json)."),
         QStringLiteral("file")},
    });
    // process() handles --help and unknown options itself and exits the program in those cases.
    parser.process(app);

    // An absolute path makes the file paths printed in the ready line usable from any working
    // directory.
    const QString state = QDir(parser.value(QStringLiteral("state"))).absolutePath();
    if (!QDir().mkpath(state))
        return fail(QStringLiteral("cannot make the state folder %1").arg(state));
    // An explicitly given path is resolved against the current directory, while a default file
    // name is placed inside the state folder.
    auto pathOption = [&](const QString& name, const QString& fileName) {
        return parser.isSet(name) ? QDir(parser.value(name)).absolutePath() : QDir(state).filePath(fileName);
    };

    const QString keyTypeText = parser.value(QStringLiteral("key-type"));
    if (keyTypeText != QLatin1String("rsa") && keyTypeText != QLatin1String("ec"))
        return fail(QStringLiteral("--key-type must be rsa or ec"));
    const auto keyType = keyTypeText == QLatin1String("ec") ? TlsKeys::KeyType::Ec : TlsKeys::KeyType::Rsa;
    bool ok = false;
    // Port 0 lets the system choose a free port; the port actually bound is read back with
    // serverPort() for the ready line.
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535"));

    StandInService::Options options;
    options.stateFolder = state;
    QString error;
    QString signingKeyFile;
    options.signingKey = readSigningKey(parser, state, &signingKeyFile, &error);
    if (!error.isEmpty())
        return fail(error);
    // The same ok flag is reused for each check; each conversion resets it before it is tested.
    options.pendingPolls = parser.value(QStringLiteral("pending-polls")).toInt(&ok);
    if (!ok || options.pendingPolls < 0)
        return fail(QStringLiteral("--pending-polls must be a number of 0 or more"));
    options.failJobs = parser.isSet(QStringLiteral("fail-jobs"));
    // The option is in seconds and is stored in milliseconds; for example, the default 300 becomes
    // 300000.
    options.maxClockSkewMs = parser.value(QStringLiteral("max-clock-skew")).toLongLong(&ok) * 1000;
    if (!ok || options.maxClockSkewMs < 0)
        return fail(QStringLiteral("--max-clock-skew must be a number of seconds"));
    options.switchesPath = pathOption(QStringLiteral("switches"), QStringLiteral("switches.json"));
    options.logPath = pathOption(QStringLiteral("log"), QStringLiteral("requests.jsonl"));
    options.remoteConfigPath =
        pathOption(QStringLiteral("remote-config"), QStringLiteral("remote-config.json"));
    options.lookupPath = pathOption(QStringLiteral("lookup"), QStringLiteral("lookup.json"));
    // Default documents are written before listening, so the first GET /remote-config or /lookup
    // already finds a file.
    writeDefault(
        options.remoteConfigPath,
        R"({"show_maintenance_mode": "false", "show_creation_issue_view": "false", "app_rating_show_frequency": "20"})"
        "\n");
    writeDefault(
        options.lookupPath,
        R"({"resultCount": 1, "results": [{"version": "1.0.0", "currentVersionReleaseDate": "2026-01-01T00:00:00Z", "trackViewUrl": "https://apps.apple.com/app/id1000000001"}]})"
        "\n");

    // The key type's own text names the primary identity, and the second identity uses a "second-"
    // prefix, so each key type and each role asks for its own identity.
    const QString keyName = keyTypeText;
    auto primary = TlsKeys::loadOrCreate(state, keyName, keyType, &error);
    if (!primary)
        return fail(error);
    // The second identity is served to new connections while the second_key switch is true; its
    // pin is printed as second-pin.
    auto second = TlsKeys::loadOrCreate(state, QStringLiteral("second-") + keyName, keyType, &error);
    if (!second)
        return fail(error);

    StandInService service(options, *primary, *second);
    if (!service.listen(QHostAddress::LocalHost, static_cast<quint16>(port)))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(service.errorString()));

    // The first arg() fills both %1 places with the bound port, and the multi-argument arg() then
    // fills %2 to %8 in order. A path holding spaces would break the space-separated fields.
    const QString ready =
        QStringLiteral("devservice-ready port=%1 pin=%2 second-pin=%3 url=https://127.0.0.1:%1 "
                       "log=%4 switches=%5 remote-config=%6 lookup=%7 signing-key-file=%8")
            .arg(service.serverPort())
            .arg(TlsPin::publicKeyHash(primary->certificate.toDer()),
                 TlsPin::publicKeyHash(second->certificate.toDer()), options.logPath, options.switchesPath,
                 options.remoteConfigPath, options.lookupPath,
                 signingKeyFile.isEmpty() ? QStringLiteral("-") : signingKeyFile);
    // Flushing matters because standard output is usually block-buffered when piped, and a reader
    // waiting for this line would otherwise wait until exit.
    std::printf("%s\n", qPrintable(ready));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
