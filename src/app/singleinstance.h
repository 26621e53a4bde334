#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

// One running app per data folder: two of them would each change the same files from
// their own memory, and one would lose what the other wrote. The first launch holds a lock
// in the runtime folder, named after the data folder, and listens on a local socket beside
// it. A later launch finds the lock held, asks the running app over the socket to bring its
// window to the front, and ends. A lock left by a killed process is taken over.
class SingleInstance {
public:
    enum class Outcome {
        First,   // this launch holds the data folder
        Running, // another app holds it and has been asked to come to the front
        Unknown, // no lock could be made (the runtime folder cannot be written): runs anyway
    };

    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome claim();
    // After Outcome::Running: whether the running app said it came to the front.
    [[nodiscard]] bool runningAppCameForward() const { return m_cameForward; }
    // In the first launch: runs `bringToFront` on the main thread for each later launch.
    void onLaterLaunch(std::function<void()> bringToFront);

    // Where the lock and the socket are: the runtime folder ($XDG_RUNTIME_DIR, else the
    // temporary folder), named after the data folder.
    [[nodiscard]] QString lockPath() const { return m_base + QStringLiteral(".lock"); }
    [[nodiscard]] QString socketPath() const { return m_base + QStringLiteral(".socket"); }

private:
    bool askRunningAppToComeForward();

    QString m_base;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_bringToFront;
    bool m_cameForward = false;
};
