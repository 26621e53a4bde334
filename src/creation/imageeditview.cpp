/*
 * Holds the editing screen's state and the Session methods that need it. The job id and polling
 * flag live in the shared Session, so the poll chain keeps them after the screen is gone, and the
 * screen's setters are used only while Session::screen is set. The bool setters emit only on
 * change, and three derived properties are re-signalled from the signals they depend on. Picking a
 * style starts a generation run; saving and the notification check go through the Session, so
 * their answers reach the screen only if it still exists. The rating prompt follows a threshold
 * grown from the not-now count.
 */
#include "imageeditview.h"
#include "imageeditsession.h"

#include "core/mainqueue.h"
#include "core/saturating.h"
#include "platform/console.h"
#include "services/appkeys.h"

#include <QPointer>

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Whole part of a non-negative power, clamped to the 64-bit range.
qint64 truncatedPower(double base, qint64 exponent)
{
    // The power is computed in double and its fraction dropped, so 1.5^3 = 3.375 gives 3.
    const double value = std::trunc(std::pow(base, static_cast<double>(exponent)));
    // 9.2233720368547758e18 is 2^63; values at or above it, infinity and NaN all fail the
    // comparison and clamp to the maximum.
    if (!(value < 9.2233720368547758e18))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value);
}

qint64 saturatingMultiply(qint64 a, qint64 b)
{
    qint64 product = 0;
    // On overflow the result saturates: to the minimum when exactly one factor is negative,
    // otherwise to the maximum.
    if (__builtin_mul_overflow(a, b, &product))
        return ((a < 0) != (b < 0)) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return product;
}

} // namespace

std::chrono::steady_clock::time_point ImageEditView::Session::now() const
{
    return services.steadyClock ? services.steadyClock() : std::chrono::steady_clock::now();
}

void ImageEditView::Session::setJobId(const std::optional<QString>& id)
{
    // With a screen, the write goes through its setter so jobIdChanged is emitted; without one,
    // the Session field is written directly, since the chain keeps running.
    if (screen)
        screen->setJobId(id);
    else
        jobId = id;
}

void ImageEditView::Session::setIsPolling(bool value)
{
    if (screen)
        screen->setIsPolling(value);
    else
        isPolling = value;
}

void ImageEditView::Session::toScreen(std::function<void(ImageEditView&)> write)
{
    // On the main thread the write runs at once; from another thread it is queued, and the screen
    // is checked only when the write runs, since it may close in between.
    if (MainQueue::isMainThread()) {
        if (screen)
            write(*screen);
        return;
    }
    MainQueue::async([self = shared_from_this(), write = std::move(write)] {
        if (self->screen)
            write(*self->screen);
    });
}

// m_services is taken from the Session's services, so it needs m_session already built; the style
// list is read once here and refreshed later only on remote activations.
ImageEditView::ImageEditView(Image selectedImage, bool isJpeg, ImageEditServices services, QObject* parent)
    : QObject(parent)
    , m_selectedImage(std::move(selectedImage))
    , m_isJpeg(isJpeg)
    , m_session(std::make_shared<Session>(std::move(services)))
    , m_services(m_session->services)
    , m_shownFilterOptions(filterOptions())
{
    // From here the Session's callbacks can reach this screen, until the destructor clears it. The
    // remote watch below is tied to this object, so its refreshes stop when the screen is
    // destroyed.
    m_session->screen = this;
    // The style list can only change when new remote values become active.
    if (m_services.watchRemoteValues)
        m_services.watchRemoteValues(this, [this] { refreshFilterOptions(); });
    // What the layout shows follows the state it derives from.
    for (void (ImageEditView::*changed)() :
         {&ImageEditView::generatedImageChanged, &ImageEditView::showOriginalImageChanged})
        connect(this, changed, this, &ImageEditView::shownPictureChanged);
    // showsFeedbackRow has no state of its own; it is re-signalled when the generated picture or
    // the feedback flag changes.
    for (void (ImageEditView::*changed)() :
         {&ImageEditView::generatedImageChanged, &ImageEditView::showFeedbackViewChanged})
        connect(this, changed, this, &ImageEditView::showsFeedbackRowChanged);
    // alertItem is likewise re-signalled when the title or the message changes.
    for (void (ImageEditView::*changed)() :
         {&ImageEditView::alertTitleChanged, &ImageEditView::alertMessageChanged})
        connect(this, changed, this, &ImageEditView::alertItemChanged);
}

ImageEditView::~ImageEditView()
{
    // Requests still under way carry on without the screen.
    m_session->screen = nullptr;
}

// --- state -----------------------------------------------------------------------------

const std::optional<QString>& ImageEditView::jobId() const
{
    // The job id lives in the Session, so it outlasts the screen.
    return m_session->jobId;
}

bool ImageEditView::isPolling() const
{
    return m_session->isPolling;
}

void ImageEditView::setIsPolling(bool value)
{
    // The write goes straight to the Session; Session::setIsPolling routes here while the screen
    // exists, so the signal is emitted.
    if (m_session->isPolling == value)
        return;
    m_session->isPolling = value;
    emit isPollingChanged();
}

const Image& ImageEditView::shownPicture() const
{
    // The original photo shows while it is toggled on, or before any generated picture exists.
    if (m_showOriginalImage || !m_generatedImage)
        return m_selectedImage;
    return *m_generatedImage;
}

// Each generated setter writes only on a change and then emits that property's signal.
#define LUMIVEX_SETTER(name, member, signal)                                                                 \
    void ImageEditView::name(bool value)                                                                     \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal();                                                                                       \
    }

LUMIVEX_SETTER(setShowAlert, m_showAlert, showAlertChanged)
LUMIVEX_SETTER(setShouldShowCreationIssueView, m_shouldShowCreationIssueView,
               shouldShowCreationIssueViewChanged)
LUMIVEX_SETTER(setIsLoading, m_isLoading, isLoadingChanged)
LUMIVEX_SETTER(setShowFeedbackView, m_showFeedbackView, showFeedbackViewChanged)
LUMIVEX_SETTER(setShowOriginalImage, m_showOriginalImage, showOriginalImageChanged)
#undef LUMIVEX_SETTER

// An overlay whose state is made afresh for each showing and closes by its `closed`. The
// state stays reachable while the flag's signal takes the overlay away, and goes after it
// (it may be the state whose button closed it, still inside its action).
template <typename State, typename Services>
void ImageEditView::setOverlayShown(bool value, bool& flag, QPointer<State>& state, const Services& services,
                                    void (ImageEditView::*changed)(), void (ImageEditView::*setter)(bool))
{
    if (flag == value)
        return;
    flag = value;
    if (value) {
        state = new State(services, this);
        // The setter pointer sends closed back to the matching flag, so the flag and its state go
        // together and a later showing builds a fresh state.
        connect(state, &State::closed, this, [this, setter] { (this->*setter)(false); });
        emit(this->*changed)();
        return;
    }
    emit(this->*changed)();
    if (State* leaving = std::exchange(state, nullptr))
        leaving->deleteLater();
}

void ImageEditView::setShowingRatingView(bool value)
{
    setOverlayShown(value, m_showingRatingView, m_ratingView, m_services.ratingCard,
                    &ImageEditView::showingRatingViewChanged, &ImageEditView::setShowingRatingView);
}

void ImageEditView::setShouldShowEnableNotificationPopup(bool value)
{
    setOverlayShown(value, m_shouldShowEnableNotificationPopup, m_notificationPopup,
                    m_services.notificationPopup, &ImageEditView::shouldShowEnableNotificationPopupChanged,
                    &ImageEditView::setShouldShowEnableNotificationPopup);
}

void ImageEditView::setShowThumbsUpToast(bool value)
{
    if (m_showThumbsUpToast == value)
        return;
    m_showThumbsUpToast = value;
    emit showThumbsUpToastChanged();
}

AlertItem ImageEditView::creationIssueAlert()
{
    return {
        QStringLiteral("creation_issue_alert_title"), QStringLiteral("creation_issue_alert_description"), {}};
}

void ImageEditView::dismissAlert()
{
    setShowAlert(false);
}

void ImageEditView::dismissCreationIssueAlert()
{
    setShouldShowCreationIssueView(false);
}

void ImageEditView::hideThumbsUpToast()
{
    setShowThumbsUpToast(false);
}

void ImageEditView::setGeneratedImage(const std::optional<Image>& image)
{
    if (m_generatedImage == image)
        return;
    m_generatedImage = image;
    emit generatedImageChanged();
}

void ImageEditView::setAlertTitle(const QString& key)
{
    if (m_alertTitle == key)
        return;
    m_alertTitle = key;
    emit alertTitleChanged();
}

void ImageEditView::setAlertMessage(const QString& key, const QStringList& arguments)
{
    // A change of only the arguments also emits.
    if (m_alertMessage == key && m_alertMessageArguments == arguments)
        return;
    m_alertMessage = key;
    m_alertMessageArguments = arguments;
    emit alertMessageChanged();
}

void ImageEditView::setJobId(const std::optional<QString>& id)
{
    if (m_session->jobId == id)
        return;
    m_session->jobId = id;
    emit jobIdChanged();
}

void ImageEditView::dismiss()
{
    // HomeView connects this signal to clearing its edit flag.
    emit dismissRequested();
}

// --- style selection -------------------------------------------------------------------

void ImageEditView::selectFilter(const FilterOption& option)
{
    setSelectedFilter(option);
}

QList<FilterOption> ImageEditView::filterOptions() const
{
    // With no filterOptions function, the built-in list is used.
    return m_services.filterOptions ? m_services.filterOptions() : FilterOption::builtInList();
}

void ImageEditView::refreshFilterOptions()
{
    QList<FilterOption> options = filterOptions();
    // An activation that leaves the list the same emits nothing.
    if (options == m_shownFilterOptions)
        return;
    m_shownFilterOptions = std::move(options);
    emit shownFilterOptionsChanged();
}

void ImageEditView::setSelectedFilter(const std::optional<FilterOption>& option)
{
    // Equality compares the whole option, so picking the same option again starts no second run;
    // clearing the selection emits but starts nothing.
    if (m_selectedFilter == option)
        return;
    m_selectedFilter = option;
    emit selectedFilterChanged();
    if (option)
        startGeneration(*option);
}

// --- result feedback and saving --------------------------------------------------------

QString ImageEditView::styleEventName(const std::optional<FilterOption>& filter, const QString& suffix)
{
    // For example, imageName "Sketch" and mode 3 with suffix "_like" give "sketch_3_like"; with no
    // filter the result is "__like".
    QString name;
    if (filter)
        name += filter->imageName.toLower();
    name += QLatin1Char('_');
    if (filter)
        name += QString::number(filter->mode);
    return name + suffix;
}

void ImageEditView::toggleOriginalImage()
{
    // Without a generated picture there is nothing to compare against, so the flag stays as it is.
    if (!m_generatedImage)
        return;
    setShowOriginalImage(!m_showOriginalImage);
}

// Like likeResult, this hides the feedback row after logging the style's event, so each result
// takes one answer.
void ImageEditView::dislikeResult()
{
    m_services.records.analytics().logEvent(styleEventName(m_selectedFilter, QStringLiteral("_dislike")));
    setAlertTitle(QStringLiteral("info"));
    setAlertMessage(QStringLiteral("thumbs_down_message"));
    setShowAlert(true);
    setShowFeedbackView(false);
}

void ImageEditView::likeResult()
{
    m_services.records.analytics().logEvent(styleEventName(m_selectedFilter, QStringLiteral("_like")));
    setShowThumbsUpToast(true);
    setShowFeedbackView(false);
}

void ImageEditView::saveGeneratedImage()
{
    if (!m_generatedImage)
        return;
    // A copy of the picture and the Session are captured, so the save completes and reports even
    // if the screen closes or a newer picture replaces this one.
    const Image kept = *m_generatedImage;
    const std::shared_ptr<PhotoLibrary> library = m_services.photoLibrary();
    library->requestAuthorization([session = m_session, kept](PhotoLibrary::AuthorizationStatus status) {
        session->saveImageToPhotos(status, kept);
    });
}

void ImageEditView::Session::saveImageToPhotos(PhotoLibrary::AuthorizationStatus status, const Image& picture)
{
    if (status != PhotoLibrary::AuthorizationStatus::Authorized) {
        // toScreen is used because the authorization answer may come on the library's thread.
        toScreen([](ImageEditView& view) {
            view.setAlertTitle(QStringLiteral("error"));
            view.setAlertMessage(QStringLiteral("photo_library_access_denied"));
            view.setShowAlert(true);
        });
        return;
    }
    createPhotoAsset(picture, [self = shared_from_this()](bool success, std::optional<QString> error) {
        self->handleSaveResult(success, error);
    });
}

void ImageEditView::Session::createPhotoAsset(const Image& picture,
                                              std::function<void(bool, std::optional<QString>)> completion)
{
    services.photoLibrary()->performChanges(picture.toQImage(), std::move(completion));
}

void ImageEditView::Session::handleSaveResult(bool success, const std::optional<QString>& error)
{
    if (success) {
        toScreen([](ImageEditView& view) {
            view.setAlertTitle(QStringLiteral("success"));
            view.setAlertMessage(QStringLiteral("saved_to_gallery"));
            view.setShowAlert(true);
        });
        return;
    }
    // A failure that carries no error description shows no alert.
    if (!error)
        return;
    toScreen([description = *error](ImageEditView& view) {
        view.setAlertTitle(QStringLiteral("error"));
        // The description goes in as the message's argument, not into its key.
        view.setAlertMessage(QStringLiteral("Error saving image: %@"), {description});
        view.setShowAlert(true);
    });
}

// --- rating schedule and notification check --------------------------------------------

qint64 ImageEditView::ratingThreshold(qint64 f, qint64 n, bool* resetNotNowCount)
{
    // With frequency f and not-now count n, the threshold is f·2^n while that is at most 9,
    // otherwise f·trunc(1.5^n) while that is at most 54, otherwise f with a request to reset n.
    // With f = 3: n = 1 gives 6; n = 2 gives 12, so 3·2 = 6; n = 5 gives 96, so 3·7 = 21; n = 8
    // gives 3·25 = 75, so 3 and a reset.
    if (resetNotNowCount)
        *resetNotNowCount = false;
    qint64 t = saturatingMultiply(f, truncatedPower(2.0, n));
    if (t > 9) {
        t = saturatingMultiply(f, truncatedPower(1.5, n));
        if (t > 54) {
            if (resetNotNowCount)
                *resetNotNowCount = true;
            t = f;
        }
    }
    return t;
}

void ImageEditView::recordAppOpen()
{
    UserDefaults& defaults = m_services.records.defaults();
    // The count saturates instead of wrapping, then the prompt check runs with the new value.
    defaults.setInteger(saturatingIncrement(defaults.integer(DefaultsKey::appOpenCount)),
                        DefaultsKey::appOpenCount);
    scheduleRatingPrompt();
}

void ImageEditView::scheduleRatingPrompt()
{
    UserDefaults& defaults = m_services.records.defaults();
    const qint64 a = defaults.integer(DefaultsKey::appOpenCount);
    const bool s = defaults.boolean(DefaultsKey::submitTappedBefore);
    const qint64 n = defaults.integer(DefaultsKey::notNowTapCount);
    // Without the function, the remote default frequency is used.
    const qint64 f = m_services.appRatingShowFrequency ? m_services.appRatingShowFrequency()
                                                       : RemoteDefault::appRatingShowFrequency;

    bool reset = false;
    const qint64 t = ratingThreshold(f, n, &reset);
    // The reset is stored before the prompt check, even when no prompt follows.
    if (reset)
        defaults.setInteger(0, DefaultsKey::notNowTapCount);

    const bool flag = m_services.remoteFlag && m_services.remoteFlag(RemoteKey::shouldShowAppRatingPopup);
    // With the remote switch on, at least one app open and no earlier submit, the card shows once
    // the open count reaches the threshold, and the count restarts at 0.
    if (flag && a >= 1 && !s) {
        if (a < t)
            return;
        m_services.records.analytics().logEvent(QStringLiteral("app_rating_dialog_shown"));
        setShowingRatingView(true);
        defaults.setInteger(0, DefaultsKey::appOpenCount);
        return;
    }
    // Only users who submitted before reach the store review, whether or not the switch is on.
    if (s && m_services.requestStoreReviewIfDue)
        m_services.requestStoreReviewIfDue();
}

void ImageEditView::handleNotificationSettings(const NotificationSettings& settings)
{
    m_session->handleNotificationSettings(settings);
}

void ImageEditView::Session::handleNotificationSettings(const NotificationSettings& settings)
{
    // Every status but Denied only logs a line and ends the check.
    switch (settings.authorizationStatus) {
    case NotificationAuthorizationStatus::NotDetermined:
        Console::print(QStringLiteral("Notification permission not determined"));
        return;
    case NotificationAuthorizationStatus::Authorized:
        Console::print(QStringLiteral("Notification permission granted"));
        return;
    case NotificationAuthorizationStatus::Provisional:
        Console::print(QStringLiteral("Notification permission granted provisionally"));
        return;
    case NotificationAuthorizationStatus::Ephemeral:
        Console::print(QStringLiteral("Notification permission granted temporarily"));
        return;
    case NotificationAuthorizationStatus::Denied:
        break;
    default:
        Console::print(QStringLiteral("Unknown notification permission status"));
        return;
    }

    UserDefaults& defaults = services.records.defaults();
    // This can run on the notification centre's thread, so the read here and the increment below
    // happen there.
    const qint64 c = defaults.integer(DefaultsKey::notificationDeniedAlertShowCount);
    // Raising the prompt and the counter that goes with it move to the main queue; the
    // prompt only comes up on a screen that is still there.
    auto raise = [self = shared_from_this()] {
        if (self->screen)
            self->screen->setShouldShowEnableNotificationPopup(true);
        // The counter restarts at 1 whether or not a screen was there to show the prompt.
        self->services.records.defaults().setInteger(1, DefaultsKey::notificationDeniedAlertShowCount);
    };
    // The first denial raises the prompt. After a raise the count is 1; the next six checks store
    // 2 to 7, and the seventh, with c = 7, reaches 8 and raises again, so the prompt returns on
    // every seventh denied check.
    if (c == 0) {
        MainQueue::async(raise);
        return;
    }
    const qint64 next = saturatingIncrement(c);
    if (next < 8) {
        defaults.setInteger(next, DefaultsKey::notificationDeniedAlertShowCount);
        return;
    }
    MainQueue::async(raise);
}
