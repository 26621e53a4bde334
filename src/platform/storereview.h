#pragma once

#include <QObject>

#include <memory>

// The system's store-review request. The system decides whether a prompt really appears;
// the app is not told. A request needs a window scene to appear in.
class StoreReview {
public:
    virtual ~StoreReview() = default;

    // True when the app has a window with a scene to ask in.
    [[nodiscard]] virtual bool hasWindowScene() const = 0;
    // Asks for a review in the first window's scene. Called only when hasWindowScene().
    virtual void requestReview() = 0;

    // The facility the app uses. Tests install a double; nullptr restores the default.
    static StoreReview& shared();
    static void setSharedForTesting(std::shared_ptr<StoreReview> storeReview);
};

// The desktop has no system review prompt: the request is announced to the interface,
// which shows an equivalent dialog (a rating request linking to the store page) over the
// app's first window.
class DesktopStoreReview final : public QObject, public StoreReview {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool hasWindowScene() const override;
    void requestReview() override;

signals:
    void reviewRequested();
};
