#include "trackingauthorization.h"

#include "permissionprompt.h"
#include "sharedinstance.h"

namespace {

class DesktopTrackingAuthorization final : public TrackingAuthorization {
public:
    void requestTrackingAuthorization(std::function<void(int)> handler) override
    {
        m_permission.request(
            QStringLiteral("Allow Lumivex to track your activity across other companies' apps "
                           "and websites?"),
            Authorized, Denied, std::move(handler));
    }

private:
    PermissionPrompt m_permission{PermissionPrompt::defaultStateFile(),
                                  QStringLiteral("tracking/authorizationStatus")};
};

SharedInstance<TrackingAuthorization>& instance()
{
    static SharedInstance<TrackingAuthorization> shared(
        [] { return std::make_shared<DesktopTrackingAuthorization>(); });
    return shared;
}

} // namespace

std::shared_ptr<TrackingAuthorization> TrackingAuthorization::shared()
{
    return instance().get();
}

void TrackingAuthorization::setSharedForTesting(std::shared_ptr<TrackingAuthorization> tracking)
{
    instance().set(std::move(tracking));
}
