#include "devservice.h"

#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

DevService::DevService() = default;

DevService::~DevService()
{
    stop();
}

bool DevService::start(const Options& options)
{
    // A second start() stops the earlier process. Fields are set again only for the keys the new
    // ready line carries.
    stop();
    m_stateFolder = options.stateFolder;
    if (m_stateFolder.isEmpty()) {
        // The temporary folder is owned by `m_dir` and is removed when it is replaced at the next
        // start() or when this object is destroyed.
        m_dir = std::make_unique<QTemporaryDir>();
        m_stateFolder = m_dir->path();
    }
    // Port 0 leaves the choice of a free port to the service, which reports the port it chose in
    // its ready line.
    QStringList arguments{QStringLiteral("--state"),
                          m_stateFolder,
                          QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--key-type"),
                          options.keyType,
                          QStringLiteral("--pending-polls"),
                          QString::number(options.pendingPolls),
                          QStringLiteral("--signing-key"),
                          options.signingKey.isEmpty() ? TestConfig::signingKey() : options.signingKey};
    if (options.failJobs)
        arguments << QStringLiteral("--fail-jobs");
    arguments << options.extraArguments;

    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The stand-in ends with the test process that started it, however that ends (an
    // abort, a crash, a kill at the test runner's time-out), so none is left serving. The
    // kernel sends the signal when the starting thread ends: tests start it from their
    // main thread.
    const pid_t testProcess = ::getpid();
    // The modifier runs in the child after fork and before exec, so the death signal is tied to
    // this test process.
    m_process.setChildProcessModifier([testProcess] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != testProcess) // the test process ended before the line above
            ::_exit(1);
    });
    m_process.start(QStringLiteral(LUMIVEX_DEVSERVICE_PATH), arguments);
    if (!m_process.waitForStarted(10'000)) {
        m_error = QStringLiteral("devservice did not start: ") + m_process.errorString();
        return false;
    }
    // Stdout is collected until the first newline. Each wait lasts at most one second, so the
    // deadline and the process state are checked again: with 30000 ms left it waits 1000 ms, with
    // 400 ms left it waits 400 ms.
    QByteArray output;
    const QDeadlineTimer deadline(30'000);
    while (!output.contains('\n')) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("devservice gave no ready line: ") +
                      QString::fromUtf8(m_process.readAllStandardError());
            stop();
            return false;
        }
        m_process.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
        output += m_process.readAllStandardOutput();
    }
    // Only the first line counts; anything printed after it in the same read is ignored.
    const QByteArray line = output.left(output.indexOf('\n'));
    if (!line.startsWith("devservice-ready ")) {
        m_error = QStringLiteral("unexpected first line: ") + QString::fromUtf8(line);
        stop();
        return false;
    }
    // The line is split at spaces. Fields without '=' (such as the leading word) and unknown keys
    // are skipped, and the value is everything after the first '='. For example, "port=8443" sets
    // `m_port` to 8443.
    for (const QByteArray& field : line.split(' ')) {
        const qsizetype equals = field.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = field.left(equals);
        const QString value = QString::fromUtf8(field.mid(equals + 1));
        if (key == "port")
            m_port = static_cast<quint16>(value.toUInt());
        else if (key == "pin")
            m_pin = value;
        else if (key == "second-pin")
            m_secondPin = value;
        else if (key == "log")
            m_logPath = value;
        else if (key == "switches")
            m_switchesPath = value;
        else if (key == "remote-config")
            m_remoteConfigPath = value;
        else if (key == "lookup")
            m_lookupPath = value;
    }
    // A port and a pin are needed for success; the path keys may be missing, leaving their
    // accessors empty.
    return m_port != 0 && !m_pin.isEmpty();
}

void DevService::stop()
{
    // Does nothing when there is no process, so the destructor and start() can call it every time.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The process gets 5 s to end after terminate, and then 5 s more after kill.
    if (!m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

bool DevService::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QUrl DevService::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
}

QUrl DevService::serviceBaseUrl() const
{
    return QUrl(baseUrl().toString() + QStringLiteral("/api/lumivex/v1"));
}

AppConfig DevService::config() const
{
    return configFor(m_port, m_pin);
}

AppConfig DevService::configFor(quint16 port, const QString& pin)
{
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);
    AppConfig config = TestConfig::make();
    config.serviceBaseUrl = QUrl(base + QStringLiteral("/api/lumivex/v1"));
    config.pinnedKeyHash = pin;
    config.remoteConfigUrl = QUrl(base + QStringLiteral("/remote-config"));
    config.storeLookupUrl = QUrl(base + QStringLiteral("/lookup"));
    return config;
}

void DevService::setSwitches(const QJsonObject& switches) const
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so the service never
    // reads half-written switches. If the file cannot be opened, nothing is written and no error
    // is reported.
    QSaveFile file(m_switchesPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(switches).toJson());
        file.commit();
    }
}

QList<QJsonObject> DevService::log() const
{
    QList<QJsonObject> entries;
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // Each non-blank line is parsed as its own JSON document. A line that is not an object yields
    // an empty object, and a missing log yields an empty list.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    }
    return entries;
}

namespace {
// Keeps the entries whose "type" matches; an empty `event` accepts any event.
QList<QJsonObject> filtered(const QList<QJsonObject>& entries, const QString& type, const QString& event = {})
{
    QList<QJsonObject> result;
    for (const QJsonObject& entry : entries) {
        if (entry.value(QStringLiteral("type")).toString() == type &&
            (event.isEmpty() || entry.value(QStringLiteral("event")).toString() == event))
            result.append(entry);
    }
    return result;
}
} // namespace

QList<QJsonObject> DevService::requests() const
{
    return filtered(log(), QStringLiteral("request"));
}

QList<QJsonObject> DevService::closedConnections() const
{
    return filtered(log(), QStringLiteral("connection"), QStringLiteral("closed"));
}

QString DevService::header(const QJsonObject& request, const QString& name)
{
    // Headers are logged as an array of [name, value] pairs. The first name that matches, ignoring
    // case, wins.
    for (const QJsonValue& item : request.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray pair = item.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.at(1).toString();
    }
    return QString();
}

bool DevService::hasHeader(const QJsonObject& request, const QString& name)
{
    for (const QJsonValue& item : request.value(QStringLiteral("headers")).toArray()) {
        if (item.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Adds a Qt Test column and rows, so it must be called from a test's data function.
void DevService::addKeyTypeRows()
{
    QTest::addColumn<QString>("keyType");
    QTest::newRow("RSA") << QStringLiteral("rsa");
    QTest::newRow("EC") << QStringLiteral("ec");
}
