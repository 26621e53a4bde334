#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

// One row of the settings screen's list of the publisher's other apps. Every record
// gets a new id when it is made, so two records with the same texts are still distinct.
struct AppInfo {
    QUuid id = QUuid::createUuid();
    QString name;        // shown as it is
    QString iconName;    // image resource name
    QString description; // tagline, shown as it is
    QString url;         // https link to the app
    QString eventName;   // the row's event is this word + "_app_click"

    AppInfo() = default;
    AppInfo(QString name, QString iconName, QString description, QString url, QString eventName)
        : name(std::move(name))
        , iconName(std::move(iconName))
        , description(std::move(description))
        , url(std::move(url))
        , eventName(std::move(eventName))
    {}

    bool operator==(const AppInfo&) const = default;
};

// Hashes every field, id first, in declaration order.
size_t qHash(const AppInfo& info, size_t seed = 0) noexcept;
