/*
 * Keeps one permission's status in a settings file under a key, and asks through an asker
 * installed for the whole process. request() answers from the stored status when it can. Only
 * status 0 with an asker goes to the main queue, which checks again, asks, stores the answer and
 * then calls the handler. Every handler call is started on the global thread pool.
 */
#include "permissionprompt.h"

#include "core/mainqueue.h"
#include "platformservices.h"
#include "settingsfile.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThreadPool>

namespace {

QMutex& askerMutex()
{
    static QMutex mutex;
    return mutex;
}

PermissionPrompt::Asker& installedAsker()
{
    static PermissionPrompt::Asker asker;
    return asker;
}

void onWorker(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

} // namespace

PermissionPrompt::PermissionPrompt(QString stateFile, QString key)
    : m_stateFile(std::move(stateFile))
    , m_key(std::move(key))
{}

QString PermissionPrompt::defaultStateFile()
{
    return PlatformServices::storeFilePath();
}

void PermissionPrompt::setAsker(Asker asker)
{
    // setAsker and request may run on different threads; request copies the asker under this lock
    // and calls the copy outside it.
    QMutexLocker lock(&askerMutex());
    installedAsker() = std::move(asker);
}

int PermissionPrompt::status() const
{
    bool ok = false;
    // A missing key or a value that is not an integer both read as 0, not determined.
    const int stored = SettingsFile::at(m_stateFile)->value(m_key, 0).toInt(&ok);
    return ok ? stored : 0;
}

void PermissionPrompt::setStatus(int status) const
{
    const auto state = SettingsFile::at(m_stateFile);
    state->setValue(m_key, status);
    state->sync();
}

void PermissionPrompt::request(const QString& question, int grantedStatus, int deniedStatus,
                               std::function<void(int)> handler) const
{
    const int current = status();
    if (current != 0) {
        onWorker([handler, current] { handler(current); });
        return;
    }
    Asker asker;
    {
        QMutexLocker lock(&askerMutex());
        asker = installedAsker();
    }
    if (!asker) {
        // deniedStatus is not stored, so a later request made once an asker is installed still
        // asks.
        onWorker([handler, deniedStatus] { handler(deniedStatus); });
        return;
    }
    // Captured by value (file and key), so the queued work does not need this object to live on.
    const PermissionPrompt self = *this;
    MainQueue::async([self, asker, question, grantedStatus, deniedStatus, handler] {
        // Another request may have been answered while this one waited for the main thread.
        const int answeredMeanwhile = self.status();
        if (answeredMeanwhile != 0) {
            onWorker([handler, answeredMeanwhile] { handler(answeredMeanwhile); });
            return;
        }
        asker(question, [self, grantedStatus, deniedStatus, handler](bool granted) mutable {
            const int answer = granted ? grantedStatus : deniedStatus;
            // Stored before the handler runs, so a request that comes after sees the answer and
            // asks nothing.
            self.setStatus(answer);
            onWorker([handler, answer] { handler(answer); });
        });
    });
}
