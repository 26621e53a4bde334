/*
 * Queues the desktop's alerts for the QML view and routes each answer back to whoever asked.
 * install() registers guarded callbacks with the permission prompt and the notification centre,
 * makes this object the update prompt's presenter and connects the review request. The destructor
 * clears those registrations, but only once install() has set m_platform. present() appends an
 * alert or merges its callback into a waiting one with the same key. choose() removes the front
 * alert, signals the change and then runs its callback, and the view reads the front alert through
 * current().
 */
#include "systemalerts.h"

#include "app/applaunch.h"
#include "core/appconfig.h"
#include "platform/bundleinfo.h"
#include "platform/permissionprompt.h"
#include "platform/storereview.h"
#include "platform/urlopener.h"

#include <QPointer>

namespace {
const QString kDontAllow = QStringLiteral("Don't Allow");
const QString kAllow = QStringLiteral("Allow");
} // namespace

SystemAlerts::SystemAlerts(QObject* parent)
    : QObject(parent)
{}

SystemAlerts::~SystemAlerts()
{
    if (!m_platform)
        return;
    PermissionPrompt::setAsker({});
    m_platform->notificationCenter().setAsker({});
    m_platform->updatePrompt().setPresenter(nullptr);
}

void SystemAlerts::install(DesktopLaunchServices& platform, DesktopStoreReview* storeReview)
{
    // Kept so the destructor knows what to unregister; it stays null until install() runs.
    m_platform = &platform;
    // The askers outlive nothing: they hold a guarded pointer, and an answer for an alert
    // that can no longer be shown is "no".
    QPointer<SystemAlerts> self(this);
    PermissionPrompt::setAsker([self](const QString& question, std::function<void(bool)> answer) {
        if (!self) {
            answer(false);
            return;
        }
        self->present(permissionAlert(question, std::move(answer)));
    });
    platform.notificationCenter().setAsker(
        [self](NotificationAuthorizationOptions, std::function<void(bool)> answer) {
            if (!self) {
                answer(false);
                return;
            }
            self->present(notificationAlert(std::move(answer)));
        });
    platform.updatePrompt().setPresenter(this);
    if (storeReview) {
        // The connection has this object as its context, so Qt drops it when the object is
        // destroyed and the captured this is never used after that.
        connect(storeReview, &DesktopStoreReview::reviewRequested, this, [this] {
            // The rating handed to the callback is ignored; Submit only opens the store page, and
            // nothing opens when urlFromString gives no URL.
            present(reviewAlert([](int) {
                if (const auto url = urlFromString(reviewLink()))
                    UrlOpener::shared().open(*url);
            }));
        });
    }
}

const SystemAlerts::Alert& SystemAlerts::current() const
{
    // Returned when nothing is queued, so the getters read empty texts and no buttons instead of
    // touching an empty list.
    static const Alert none;
    return m_queue.isEmpty() ? none : m_queue.first();
}

void SystemAlerts::present(Alert alert)
{
    // Alerts with an empty key are never merged; each is queued on its own.
    if (!alert.key.isEmpty()) {
        for (Alert& waiting : m_queue) {
            if (waiting.key != alert.key)
                continue;
            // Chains the two callbacks: the one already waiting runs first, then the new one, both
            // with the same button and rating. Two identical permission questions therefore become
            // one alert whose answer reaches both askers.
            waiting.done = [first = std::move(waiting.done), second = std::move(alert.done)](int button,
                                                                                             int rating) {
                if (first)
                    first(button, rating);
                if (second)
                    second(button, rating);
            };
            return;
        }
    }
    m_queue.append(std::move(alert));
    // Only a new front alert changes what the view shows; one queued behind it signals nothing
    // until choose() reaches it.
    if (m_queue.size() == 1)
        emit currentChanged();
}

void SystemAlerts::present(const UpdateAlert& alert, std::function<void(UpdateAlertChoice)> choose)
{
    present(Alert{alert.title,
                  alert.message,
                  {alert.updateButton, alert.nextTimeButton, alert.skipButton},
                  false,
                  [choose = std::move(choose)](int button, int) {
                      // Indices follow the buttons list built above: 0 update, 1 next time, 2
                      // skip.
                      switch (button) {
                      case 0:
                          choose(UpdateAlertChoice::Update);
                          break;
                      case 2:
                          choose(UpdateAlertChoice::SkipThisVersion);
                          break;
                      default: // "Next time", or closed without a button
                          choose(UpdateAlertChoice::NextTime);
                          break;
                      }
                  }});
}

void SystemAlerts::choose(int button, int rating)
{
    if (m_queue.isEmpty())
        return;
    // The alert is taken out and the change is signalled before its callback runs. A callback that
    // presents another alert then queues it behind the remaining ones, or makes it the front one
    // when none remain.
    const Alert answered = m_queue.takeFirst();
    emit currentChanged();
    if (answered.done)
        answered.done(button, rating);
}

SystemAlerts::Alert SystemAlerts::permissionAlert(const QString& question, std::function<void(bool)> answer)
{
    // The question text doubles as the key, so identical questions asked while one waits are
    // answered together. Button 1 (Allow) means yes; any other index means no.
    return Alert{question,
                 settingsHint(),
                 {kDontAllow, kAllow},
                 false,
                 [answer = std::move(answer)](int button, int) { answer(button == 1); },
                 question};
}

SystemAlerts::Alert SystemAlerts::notificationAlert(std::function<void(bool)> answer)
{
    return Alert{
        QStringLiteral("\u201C%1\u201D Would Like to Send You Notifications").arg(BundleInfo::displayName()),
        QStringLiteral("Notifications may include alerts, sounds and icon badges. These can be "
                       "configured in Settings (Ctrl+,)."),
        {kDontAllow, kAllow},
        false,
        [answer = std::move(answer)](int button, int) { answer(button == 1); },
        QStringLiteral("notifications")};
}

SystemAlerts::Alert SystemAlerts::reviewAlert(std::function<void(int)> submit)
{
    // "Submit" needs a rating; the view keeps it disabled until a star is tapped.
    return Alert{QStringLiteral("Enjoying %1?").arg(BundleInfo::displayName()),
                 QStringLiteral("Tap a star to rate it; Submit opens its store page to write a review."),
                 {QStringLiteral("Not Now"), QStringLiteral("Submit")},
                 true,
                 [submit = std::move(submit)](int button, int rating) {
                     // A Submit without a star, like Not Now, submits nothing.
                     if (button == 1 && rating > 0)
                         submit(rating);
                 },
                 QStringLiteral("review")};
}

QString SystemAlerts::settingsHint()
{
    return QStringLiteral("You can change this at any time in Settings (Ctrl+,).");
}

QString SystemAlerts::reviewLink()
{
    // Without a current configuration the link is empty.
    if (!AppConfig::hasCurrent())
        return {};
    const AppConfig& config = AppConfig::current();
    return QStringLiteral("https://%1/us/app/id%2?action=write-review")
        .arg(config.storeWebHost, config.appStoreId);
}
