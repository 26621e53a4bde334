#pragma once

#include "permissionprompt.h"

#include <functional>
#include <memory>

// Permission to track the user across other companies' apps. On a desktop the user is
// asked once in a dialog and the answer is remembered; nothing here tracks anyone.
class TrackingAuthorization {
public:
    enum Status { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

    virtual ~TrackingAuthorization() = default;
    // Asks only while not determined; the handler may run on a worker thread.
    virtual void requestTrackingAuthorization(std::function<void(int status)> handler) = 0;

    static std::shared_ptr<TrackingAuthorization> shared();
    static void setSharedForTesting(std::shared_ptr<TrackingAuthorization> tracking);
};

// On a desktop the question is one of the app's own dialogs (PermissionPrompt), and the
// answer is kept in the platform layer's file; the settings page may change it.
class DesktopTrackingAuthorization final : public TrackingAuthorization {
public:
    explicit DesktopTrackingAuthorization(QString stateFile = PermissionPrompt::defaultStateFile());

    void requestTrackingAuthorization(std::function<void(int status)> handler) override;

    [[nodiscard]] Status status() const;
    void setStatus(Status status);

private:
    PermissionPrompt m_permission;
};
