#include "console.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {
QMutex& consoleMutex()
{
    static QMutex mutex;
    return mutex;
}
std::function<void(const QString&)>& consoleSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}
} // namespace

namespace Console {

void print(const QString& line)
{
    QMutexLocker lock(&consoleMutex());
    if (consoleSink()) {
        consoleSink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setSinkForTesting(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&consoleMutex());
    consoleSink() = std::move(sink);
}

} // namespace Console
