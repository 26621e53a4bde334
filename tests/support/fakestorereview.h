#pragma once

#include "platform/storereview.h"

// A store-review facility that only counts requests; `hasWindow` plays the app's window.
class FakeStoreReview final : public StoreReview {
public:
    [[nodiscard]] bool hasWindowScene() const override { return hasWindow; }
    void requestReview() override { ++requestCount; }

    bool hasWindow = true;
    int requestCount = 0;
};
