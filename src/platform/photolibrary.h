#pragma once

#include "permissionprompt.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <unistd.h>

// The user's photo library: read-and-write authorisation and saving a picture as a new
// item. Both answers arrive on a worker thread, never on the caller's.
class PhotoLibrary {
public:
    enum class AuthorizationStatus {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        Authorized = 3,
        Limited = 4
    };

    virtual ~PhotoLibrary() = default;

    // Asks the user while the status is not determined; otherwise answers at once with the
    // current status.
    virtual void requestAuthorization(std::function<void(AuthorizationStatus)> handler) = 0;
    [[nodiscard]] virtual AuthorizationStatus authorizationStatus() const = 0;

    // Saves `picture` as a new item, then calls `completion` with success and, on failure,
    // the error's description.
    virtual void performChanges(QImage picture,
                                std::function<void(bool, std::optional<QString>)> completion) = 0;

    // The library the app uses; tests install a double or a library in a temporary folder.
    static std::shared_ptr<PhotoLibrary> shared();
    static void setSharedForTesting(std::shared_ptr<PhotoLibrary> library);
};

// On a desktop the library is a folder (Pictures/Lumivex). The user is asked once
// whether the app may save there; the answer is remembered in the platform layer's own
// file, not in the app's user defaults.
class DesktopPhotoLibrary final : public PhotoLibrary {
public:
    DesktopPhotoLibrary(QString folder, QString stateFile);

    void requestAuthorization(std::function<void(AuthorizationStatus)> handler) override;
    [[nodiscard]] AuthorizationStatus authorizationStatus() const override;
    void performChanges(QImage picture,
                        std::function<void(bool, std::optional<QString>)> completion) override;

    // The question goes through PermissionPrompt's asker; without one (no user interface)
    // a request is answered "denied" and nothing is remembered.
    // The settings page of the platform may change the remembered answer.
    void setAuthorizationStatus(AuthorizationStatus status);

    [[nodiscard]] const QString& folder() const { return m_folder; }

    static QString defaultFolder();

    // The system calls a save makes to write and publish its file; tests replace them to
    // play a disk that fills up part-way or a file system without hard links.
    struct FileCalls {
        std::function<ssize_t(int fd, const void* data, size_t size)> write = ::write;
        std::function<int(const char* existing, const char* link)> link = ::link;
    };

    // Writes `picture` as a new JPEG file in `folder`, never replacing a file and never
    // leaving a partial one under the final name. Returns the path, or the error.
    static std::variant<QString, QString> writeNewPicture(const QString& folder, const QImage& picture);
    static std::variant<QString, QString> writeNewPicture(const QString& folder, const QImage& picture,
                                                          const FileCalls& calls);
    // Removes the hidden pictures of saves that were cut short (a killed process) from
    // `folder`: those last changed before `before` that no save holds any more (a save
    // under way, of this app or another instance, holds a lock on its file). Returns how
    // many were removed.
    static int removeLeftovers(const QString& folder, const QDateTime& before);

private:
    QString m_folder;
    PermissionPrompt m_permission;
};
