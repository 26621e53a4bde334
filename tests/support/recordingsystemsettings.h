#pragma once

#include "platform/systemsettings.h"

#include <QList>
#include <QUrl>

// Records the settings pages the app opens instead of opening them; `hasPage` false plays
// a platform without a settings page for the app. Installs itself as the shared one.
class RecordingSystemSettings final : public SystemSettings {
public:
    static std::shared_ptr<RecordingSystemSettings> install()
    {
        auto settings = std::make_shared<RecordingSystemSettings>();
        SystemSettings::setSharedForTesting(settings);
        return settings;
    }
    static void uninstall() { SystemSettings::setSharedForTesting(nullptr); }

    [[nodiscard]] std::optional<QUrl> openSettingsUrl() const override
    {
        if (!hasPage)
            return std::nullopt;
        return QUrl(QStringLiteral("app-settings:co.brimwell.lumivex"));
    }
    void open(const QUrl& url) override
    {
        if (onOpen)
            onOpen(url);
        opened.append(url);
    }

    bool hasPage = true;
    QList<QUrl> opened;
    std::function<void(const QUrl&)> onOpen;
};
