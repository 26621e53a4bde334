#pragma once

#include <QString>

#include <functional>

// A permission the desktop asks the user for once and then remembers in the platform
// layer's own file (not in the app's user defaults). Statuses are small integers whose
// meaning belongs to each permission; 0 always means "not determined".
class PermissionPrompt {
public:
    // Shows the question and calls back with the user's answer. Runs on the main thread.
    using Asker = std::function<void(const QString& question, std::function<void(bool granted)> answer)>;

    PermissionPrompt(QString stateFile, QString key);

    [[nodiscard]] int status() const;
    void setStatus(int status) const;

    // While the status is 0, asks the user through the installed asker on the main
    // thread and remembers `grantedStatus` or `deniedStatus`; otherwise answers with the
    // remembered status. Without an asker (no user interface) answers `deniedStatus`
    // without remembering it. `handler` always runs on a worker thread.
    void request(const QString& question, int grantedStatus, int deniedStatus,
                 std::function<void(int)> handler) const;

    static void setAsker(Asker asker);
    static QString defaultStateFile();

private:
    QString m_stateFile;
    QString m_key;
};
