#pragma once

#include "creation/imageeditview.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <memory>

class ScopedUserDefaults;
class RecordingAnalytics;
class RecordingUrlOpener;
class RecordingSystemSettings;
class FakeStoreReview;
class HarnessPhotoLibrary;

// The editing screen with a fixture picture and doubles for everything it talks to, for
// Qt Quick tests and screenshots. The generation service is played by the harness: the
// screen's requests wait until a test answers them. While a harness lives it installs
// isolated user defaults and recording analytics, link opener, settings page and store
// review. QML: `import LumivexTest` then `ImageEditHarness { id: harness }` and draw
// `harness.view` with ImageEditView.qml.
class ImageEditHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(ImageEditView* view READ editView NOTIFY viewChanged)
    Q_PROPERTY(int uploadCount READ uploadCount NOTIFY requestsChanged)
    Q_PROPERTY(int lastMode READ lastMode NOTIFY requestsChanged)
    Q_PROPERTY(int statusRequestCount READ statusRequestCount NOTIFY requestsChanged)
    Q_PROPERTY(int reviewRequestCount READ reviewRequestCount)
    Q_PROPERTY(QStringList eventNames READ eventNames)
    Q_PROPERTY(QStringList openedUrls READ openedUrls)
    Q_PROPERTY(QStringList openedSettings READ openedSettings)
    Q_PROPERTY(int savedPictureCount READ savedPictureCount)
public:
    explicit ImageEditHarness(QObject* parent = nullptr);
    ~ImageEditHarness() override;

    // Registers this type as `ImageEditHarness` in the QML module `LumivexTest` 1.0.
    static void registerType();
    // A 600 × 800 picture with shapes on it, so fitting and clipping can be seen.
    static QImage fixturePhoto();
    static QImage fixtureResult();

    [[nodiscard]] QObject* view() const { return m_view; }
    [[nodiscard]] ImageEditView* editView() const { return m_view; }

    // A fresh screen with the fixture photo, as a new presentation would make it.
    Q_INVOKABLE void reset();

    // Generation service.
    [[nodiscard]] int uploadCount() const { return static_cast<int>(m_uploads.size()); }
    [[nodiscard]] int lastMode() const;
    [[nodiscard]] int statusRequestCount() const { return m_statusRequests; }
    Q_INVOKABLE void acceptUpload(); // the last upload, once sent, gets a queued job
    Q_INVOKABLE void failUpload();   // the last upload, once sent, fails to connect
    Q_INVOKABLE void completeJob();  // the waiting status request completes with a picture
    Q_INVOKABLE void failJob(const QString& errorText);
    // Runs the whole chain: choose `index`-th style, accept, complete.
    Q_INVOKABLE void generateWithStyle(int index);

    Q_INVOKABLE void setRemoteFlag(const QString& key, bool value) { m_flags.insert(key, value); }
    // New remote values become active with these styles.
    Q_INVOKABLE void setFilterNames(const QStringList& names);

    // Raises an overlay as the screen's own rules would.
    Q_INVOKABLE void raiseRatingCard() { m_view->setShowingRatingView(true); }
    Q_INVOKABLE void raiseNotificationPopup() { m_view->setShouldShowEnableNotificationPopup(true); }
    Q_INVOKABLE void raiseCreationIssue() { m_view->setShouldShowCreationIssueView(true); }
    Q_INVOKABLE void raiseThumbsUpToast() { m_view->setShowThumbsUpToast(true); }
    // Hides the toast at once, as the toast itself does after its delay.
    Q_INVOKABLE void hideThumbsUpToast() { m_view->hideThumbsUpToast(); }
    // Plays the app coming back from the background.
    Q_INVOKABLE void enterForeground();

    // Recorded effects.
    [[nodiscard]] QStringList eventNames() const;
    Q_INVOKABLE void clearEvents();
    [[nodiscard]] QStringList openedUrls() const;
    [[nodiscard]] QStringList openedSettings() const;
    [[nodiscard]] int reviewRequestCount() const;
    [[nodiscard]] int savedPictureCount() const;
    // Every save from now on fails with this description.
    Q_INVOKABLE void failSavesWith(const QString& description);
    Q_INVOKABLE qint64 integerDefault(const QString& key) const;
    Q_INVOKABLE bool boolDefault(const QString& key) const;
    Q_INVOKABLE void setStringDefault(const QString& key, const QString& value);
    Q_INVOKABLE void setIntegerDefault(const QString& key, qint64 value);
    // Marks this version as already asked for a review, so the write-review page is used.
    Q_INVOKABLE void markReviewRequestedForThisVersion();
    Q_INVOKABLE void setSettingsPageAvailable(bool available);

signals:
    void viewChanged();
    void requestsChanged();

private:
    ImageEditServices services();
    // The last upload, once the photo of a run just started has been sent; empty when none.
    JobCompletion lastUpload();

    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingUrlOpener> m_urlOpener;
    std::shared_ptr<RecordingSystemSettings> m_settings;
    std::shared_ptr<FakeStoreReview> m_storeReview;
    std::shared_ptr<HarnessPhotoLibrary> m_photoLibrary;
    QList<JobCompletion> m_uploads;
    QList<int> m_modes;
    JobCompletion m_statusCompletion;
    int m_statusRequests = 0;
    QHash<QString, bool> m_flags;
    std::optional<QList<FilterOption>> m_filters;
    std::function<void()> m_remoteValuesChanged;
    QPointer<ImageEditView> m_view;
};
