#pragma once

#include "platform/urlopener.h"

#include <QList>
#include <QUrl>

#include <functional>

// Records every link handed to the system instead of opening it, and installs itself as
// the shared opener for its life.
class RecordingUrlOpener final : public UrlOpener {
public:
    static std::shared_ptr<RecordingUrlOpener> install()
    {
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setSharedForTesting(opener);
        return opener;
    }
    static void uninstall() { UrlOpener::setSharedForTesting(nullptr); }

    void open(const QUrl& url) override
    {
        if (onOpen)
            onOpen(url);
        opened.append(url);
    }

    QList<QUrl> opened;
    std::function<void(const QUrl&)> onOpen;
};
