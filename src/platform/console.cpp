#include "console.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {
// Never destroyed: lines are still printed while the statics of the process go at its end.
QMutex& consoleMutex()
{
    static auto* mutex = new QMutex;
    return *mutex;
}
std::function<void(const QString&)>& consoleSink()
{
    static auto* sink = new std::function<void(const QString&)>;
    return *sink;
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
