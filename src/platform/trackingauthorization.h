#pragma once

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
