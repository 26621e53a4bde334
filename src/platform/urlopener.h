#pragma once

#include <QUrl>

#include <memory>
#include <optional>

// Hands a link to the system (browser, store, mail application). Fire and forget: the
// app never learns whether the link could be opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl& url) = 0;

    static UrlOpener& shared();
    static void setSharedForTesting(std::shared_ptr<UrlOpener> opener);
};

// Makes a link from its text the way the system's URL parser would: nothing when the
// text is empty, has no scheme, or holds characters a link cannot.
std::optional<QUrl> urlFromString(const QString& text);
