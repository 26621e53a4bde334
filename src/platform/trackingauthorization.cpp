/*
 * Supplies the process-wide TrackingAuthorization, created as the desktop variant on first use,
 * and implements that variant over PermissionPrompt, which keeps the stored answer under the key
 * "tracking/authorizationStatus" in the state file.
 */
#include "trackingauthorization.h"

#include "core/sharedinstance.h"
#include "permissionprompt.h"

namespace {

// Function-local static, so the holder is built on the first call to shared() or
// setSharedForTesting.
SharedInstance<TrackingAuthorization>& instance()
{
    static SharedInstance<TrackingAuthorization> shared(
        [] { return std::make_shared<DesktopTrackingAuthorization>(); });
    return shared;
}

} // namespace

DesktopTrackingAuthorization::DesktopTrackingAuthorization(QString stateFile)
    : m_permission(std::move(stateFile), QStringLiteral("tracking/authorizationStatus"))
{}

void DesktopTrackingAuthorization::requestTrackingAuthorization(std::function<void(int)> handler)
{
    m_permission.request(QStringLiteral("Allow Lumivex to track your activity across other companies' apps "
                                        "and websites?"),
                         Authorized, Denied, std::move(handler));
}

TrackingAuthorization::Status DesktopTrackingAuthorization::status() const
{
    const int stored = m_permission.status();
    // Only 0 to 3 map onto Status; any other stored integer, such as 7 from an edited file, reads
    // as NotDetermined.
    if (stored < NotDetermined || stored > Authorized)
        return NotDetermined;
    return static_cast<Status>(stored);
}

void DesktopTrackingAuthorization::setStatus(Status status)
{
    m_permission.setStatus(status);
}

std::shared_ptr<TrackingAuthorization> TrackingAuthorization::shared()
{
    return instance().get();
}

void TrackingAuthorization::setSharedForTesting(std::shared_ptr<TrackingAuthorization> tracking)
{
    instance().set(std::move(tracking));
}
