#include "analytics.h"

#include "bundleinfo.h"
#include "platformservices.h"
#include "sharedinstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

struct FileAnalytics::Writer {
    QString path;
    QThread thread;
    QObject* context = nullptr;
    // Opened on the writer thread at the first event and kept open; used only there.
    std::unique_ptr<QFile> file;

    void append(const QByteArray& line)
    {
        if (!file || !file->isOpen()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            file = std::make_unique<QFile>(path);
            // Unbuffered: each event reaches the file as soon as it is written.
            if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                return; // tried again at the next event
        }
        file->write(line);
    }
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
    QMetaObject::invokeMethod(
        m_writer->context,
        [writer = m_writer.get()] {
            writer->file.reset();
            delete writer->context;
        },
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

    QMetaObject::invokeMethod(
        m_writer->context, [writer = m_writer.get(), line] { writer->append(line); }, Qt::QueuedConnection);
}

void FileAnalytics::flush()
{
    if (QThread::currentThread() == &m_writer->thread)
        return;
    QMetaObject::invokeMethod(
        m_writer->context, [] {}, Qt::BlockingQueuedConnection);
}

QString FileAnalytics::defaultFilePath()
{
    return BundleInfo::dataFolder() + QStringLiteral("/analytics.jsonl");
}

namespace {
SharedInstance<Analytics>& instance()
{
    static SharedInstance<Analytics> shared([] {
        PlatformServices::requireConfigured("Analytics");
        return std::make_shared<FileAnalytics>(FileAnalytics::defaultFilePath());
    });
    return shared;
}
} // namespace

Analytics& Analytics::shared()
{
    return *instance().get();
}

void Analytics::setSharedForTesting(std::shared_ptr<Analytics> analytics)
{
    // A test that installs its own client has configured what it uses.
    if (analytics)
        PlatformServices::markConfiguredForTesting();
    instance().set(std::move(analytics));
}
