#pragma once

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LinkSheet;

// Hands a link to the system (browser, store, mail application). Fire and forget: the
// app never learns whether the link could be opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl& url) = 0;

    static UrlOpener& shared();
    static void setSharedForTesting(std::shared_ptr<UrlOpener> opener);
};

// On a desktop a link goes to the user's own programs. Where none can take it (no
// browser, no mail program, no handler for the link's kind) the user is shown the address
// with a copy button (LinkSheet), so that a link never ends in nothing visible. A desktop
// has no store app: a link into it opens the store's web page instead (storeWebPage).
class DesktopUrlOpener final : public UrlOpener {
public:
    // Asks the system to open a link and answers once, on the main thread, whether
    // something took it.
    using Launcher = std::function<void(const QUrl& url, std::function<void(bool opened)> done)>;

    // Over systemLauncher().
    DesktopUrlOpener();
    explicit DesktopUrlOpener(Launcher launcher);

    void open(const QUrl& url) override;

    // xdg-open when it is installed (what it cannot open, it says by its exit status; one
    // still running after `patience` is taken to have opened the link, and is left to run
    // on its own), else Qt's own search for a browser or mail program.
    static Launcher systemLauncher(std::chrono::milliseconds patience = std::chrono::seconds(3));

private:
    Launcher m_launcher;
};

// Makes a link from its text the way the system's URL parser would: nothing when the
// text is empty, has no scheme, or holds characters a link cannot.
std::optional<QUrl> urlFromString(const QString& text);

// The store's web page for a link into the store app ("itms-apps://<host>/app/id<n>?…"):
// the same listing and query on `webHost` ("https://<webHost>/us/app/id<n>?…"). Nothing for
// any other link, or without a web host.
std::optional<QUrl> storeWebPage(const QUrl& url, const QString& webHost);
