#include "analytics.h"

#include "bundleinfo.h"
#include "core/atomicfile.h"
#include "core/sharedinstance.h"
#include "platformservices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A plain thread with a queue of lines: it needs no event loop, so it works the same
// before, during and after the application object's life.
struct FileAnalytics::Writer {
    QString path;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable wake;    // a line was queued, or the thread is to end
    std::condition_variable drained; // the queue ran empty
    std::deque<QByteArray> queue;
    bool writing = false;  // the thread holds a line taken from the queue
    bool stopping = false; // the thread ends once the queue is empty
    bool stopped = false;  // the thread has ended: callers write themselves, under `mutex`

    // Used by the thread while it runs, then by callers under `mutex`.
    int fd = -1;
    // A run that ended in the middle of a line left a torn last line: the next event
    // starts on a line of its own.
    bool startsNewLine = false;

    void run()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return !queue.empty() || stopping; });
            if (queue.empty())
                break;
            const QByteArray line = std::move(queue.front());
            queue.pop_front();
            writing = true;
            lock.unlock();
            append(line);
            lock.lock();
            writing = false;
            if (queue.empty())
                drained.notify_all();
        }
    }

    bool open()
    {
        if (fd >= 0)
            return true;
        QDir().mkpath(QFileInfo(path).absolutePath());
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false; // tried again at the next event
        struct stat status {};
        char last = '\n';
        if (::fstat(fd, &status) == 0 && status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) != 1)
            last = '\n';
        startsNewLine = last != '\n';
        return true;
    }

    // The whole line in one write() on a file opened for appending: the kernel puts it at
    // the end in one piece, so a process that dies between two events never leaves half of
    // one. A full disk may take part of it: the next event then starts on a line of its own.
    void append(const QByteArray& line)
    {
        if (!open())
            return;
        const QByteArray bytes = startsNewLine ? '\n' + line : line;
        const qsizetype written = AtomicFile::writeAll(fd, bytes);
        if (written > 0)
            startsNewLine = bytes.at(written - 1) != '\n';
    }

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

FileAnalytics::FileAnalytics(const QString& filePath)
    : m_writer(std::make_unique<Writer>())
{
    m_writer->path = filePath;
    m_writer->thread = std::thread([writer = m_writer.get()] { writer->run(); });

    // The shared client lives in a static and so outlives the application object: its
    // events are written out and its file closed while the application still runs.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        m_quitWatch = std::make_unique<QObject>();
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, m_quitWatch.get(), [this] { stop(); }, Qt::DirectConnection);
    }
}

FileAnalytics::~FileAnalytics()
{
    stop();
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

    std::lock_guard lock(m_writer->mutex);
    if (m_writer->stopped) {
        // Events after the quit are rare: written at once, the file closed again.
        m_writer->append(line);
        m_writer->close();
        return;
    }
    m_writer->queue.push_back(std::move(line));
    m_writer->wake.notify_one();
}

void FileAnalytics::flush()
{
    std::unique_lock lock(m_writer->mutex);
    m_writer->drained.wait(lock,
                           [writer = m_writer.get()] { return writer->queue.empty() && !writer->writing; });
}

void FileAnalytics::stop()
{
    {
        std::lock_guard lock(m_writer->mutex);
        if (m_writer->stopping)
            return;
        m_writer->stopping = true;
        m_writer->wake.notify_one();
    }
    // The thread writes what is queued, including lines logged meanwhile, then ends.
    m_writer->thread.join();
    std::lock_guard lock(m_writer->mutex);
    // A line queued between the thread's last look and its end is written here.
    for (; !m_writer->queue.empty(); m_writer->queue.pop_front())
        m_writer->append(m_writer->queue.front());
    m_writer->stopped = true;
    m_writer->close();
    m_writer->drained.notify_all();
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
