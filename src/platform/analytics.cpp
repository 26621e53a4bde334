#include "analytics.h"

#include "platformservices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>

struct FileAnalytics::Writer {
    QString path;
    QThread thread;
    QObject* context = nullptr;
};

FileAnalytics::FileAnalytics(const QString& filePath)
    : m_writer(std::make_unique<Writer>())
{
    m_writer->path = filePath;
    m_writer->thread.setObjectName(QStringLiteral("analytics"));
    m_writer->context = new QObject;
    m_writer->context->moveToThread(&m_writer->thread);
    m_writer->thread.start(QThread::LowPriority);
}

FileAnalytics::~FileAnalytics()
{
    flush();
    QMetaObject::invokeMethod(m_writer->context, [ctx = m_writer->context] { delete ctx; },
                              Qt::BlockingQueuedConnection);
    m_writer->thread.quit();
    m_writer->thread.wait();
}

void FileAnalytics::logEvent(const QString& name, const Parameters& parameters)
{
    QJsonObject event;
    event.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    event.insert(QStringLiteral("name"), name);
    QJsonObject params;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        params.insert(it.key(), it.value());
    event.insert(QStringLiteral("parameters"), params);
    QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
    line.append('\n');

    const QString path = m_writer->path;
    QMetaObject::invokeMethod(
        m_writer->context,
        [path, line] {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(line);
        },
        Qt::QueuedConnection);
}

void FileAnalytics::flush()
{
    if (QThread::currentThread() == &m_writer->thread)
        return;
    QMetaObject::invokeMethod(m_writer->context, [] {}, Qt::BlockingQueuedConnection);
}

QString FileAnalytics::defaultFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.lumivex");
    return folder + QStringLiteral("/analytics.jsonl");
}

namespace {
QMutex& analyticsMutex()
{
    static QMutex mutex;
    return mutex;
}
std::shared_ptr<Analytics>& installedAnalytics()
{
    static std::shared_ptr<Analytics> analytics;
    return analytics;
}
} // namespace

Analytics& Analytics::shared()
{
    QMutexLocker lock(&analyticsMutex());
    auto& installed = installedAnalytics();
    if (!installed) {
        PlatformServices::requireConfigured("Analytics");
        installed = std::make_shared<FileAnalytics>(FileAnalytics::defaultFilePath());
    }
    return *installed;
}

void Analytics::setSharedForTesting(std::shared_ptr<Analytics> analytics)
{
    QMutexLocker lock(&analyticsMutex());
    // A test that installs its own client has configured what it uses.
    if (analytics)
        PlatformServices::markConfiguredForTesting();
    installedAnalytics() = std::move(analytics);
}
