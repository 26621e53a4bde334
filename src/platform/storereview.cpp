#include "storereview.h"

#include "core/sharedinstance.h"

#include <QGuiApplication>
#include <QWindow>

bool DesktopStoreReview::hasWindowScene() const
{
    // On a desktop a top-level window is its own scene; a window-less app (or one without
    // a GUI at all) has nowhere to show the request.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return !QGuiApplication::topLevelWindows().isEmpty();
}

void DesktopStoreReview::requestReview()
{
    emit reviewRequested();
}

namespace {
SharedInstance<StoreReview>& sharedStoreReview()
{
    static SharedInstance<StoreReview> instance([] { return std::make_shared<DesktopStoreReview>(); });
    return instance;
}
} // namespace

StoreReview& StoreReview::shared()
{
    return *sharedStoreReview().get();
}

void StoreReview::setSharedForTesting(std::shared_ptr<StoreReview> storeReview)
{
    sharedStoreReview().set(std::move(storeReview));
}
