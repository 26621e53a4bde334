#pragma once

#include "components/alertitem.h"
#include "components/picturetype.h"
#include "creation/customratingview.h"
#include "creation/filteroptiontype.h"
#include "creation/imageeditservices.h"
#include "creation/pushnotificationpopup.h"
#include "services/filteroption.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The editing screen: one picked photo turned into a generated picture. This class is
// the screen's state and its operations; ImageEditView.qml draws it. Overlays close
// through the operations below (or, for the rating card and the prompt, their `closed`);
// QML writes none of the flags. What the screen starts outlives it: a generation run with
// its job polling, a save and the notification check go on after the screen has closed,
// logging and storing what they do, and write into the screen only while it exists.
class ImageEditView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageEditViewState)
    QML_UNCREATABLE("The home screen makes one for each photo it opens.")

    Q_PROPERTY(Image selectedImage READ selectedImage CONSTANT)
    Q_PROPERTY(bool isJpeg READ isJpeg CONSTANT)
    // The selected style, while hasSelectedFilter; an empty record before the first choice.
    Q_PROPERTY(FilterOption selectedFilter READ selectedFilterOrEmpty NOTIFY selectedFilterChanged)
    Q_PROPERTY(bool hasSelectedFilter READ hasSelectedFilter NOTIFY selectedFilterChanged)
    // The result, a null picture while there is none.
    Q_PROPERTY(Image generatedImage READ generatedImageOrNull NOTIFY generatedImageChanged)
    Q_PROPERTY(bool showAlert READ showAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertTitleChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(QStringList alertMessageArguments READ alertMessageArguments NOTIFY alertMessageChanged)
    // The general alert card's texts together, as the card takes them.
    Q_PROPERTY(AlertItem alertItem READ alertItem NOTIFY alertItemChanged)
    // What the creation-issue card shows.
    Q_PROPERTY(AlertItem creationIssueAlert READ creationIssueAlert CONSTANT)
    Q_PROPERTY(bool isPolling READ isPolling NOTIFY isPollingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The job polled, empty while there is none.
    Q_PROPERTY(QString jobId READ jobIdOrEmpty NOTIFY jobIdChanged)
    Q_PROPERTY(bool showingRatingView READ showingRatingView NOTIFY showingRatingViewChanged)
    Q_PROPERTY(bool shouldShowCreationIssueView READ shouldShowCreationIssueView NOTIFY
                   shouldShowCreationIssueViewChanged)
    Q_PROPERTY(bool shouldShowEnableNotificationPopup READ shouldShowEnableNotificationPopup NOTIFY
                   shouldShowEnableNotificationPopupChanged)
    Q_PROPERTY(bool showThumbsUpToast READ showThumbsUpToast NOTIFY showThumbsUpToastChanged)
    Q_PROPERTY(bool showFeedbackView READ showFeedbackView NOTIFY showFeedbackViewChanged)
    Q_PROPERTY(bool showOriginalImage READ showOriginalImage NOTIFY showOriginalImageChanged)
    // The style strip's entries as last read: when the screen opened, and again each time
    // new remote values become active.
    Q_PROPERTY(
        QList<FilterOption> shownFilterOptions READ shownFilterOptions NOTIFY shownFilterOptionsChanged)

    // What the layout shows, derived from the state above.
    // The picture area: the photo while it is asked for or no result exists, else the result.
    Q_PROPERTY(Image shownPicture READ shownPicture NOTIFY shownPictureChanged)
    // The save button's condition.
    Q_PROPERTY(bool hasGeneratedImage READ hasGeneratedImage NOTIFY generatedImageChanged)
    // The feedback row's condition: a result, and no rating given for it yet.
    Q_PROPERTY(bool showsFeedbackRow READ showsFeedbackRow NOTIFY showsFeedbackRowChanged)
    // The rating card's and the prompt's state while they are shown; null otherwise. Each
    // changes with its flag, whose signal it shares: while that signal is heard on closing,
    // it still gives the leaving state, so nothing drawn reads a state that is gone.
    Q_PROPERTY(CustomRatingView* ratingView READ ratingView NOTIFY showingRatingViewChanged)
    Q_PROPERTY(PushNotificationPopup* notificationPopup READ notificationPopup NOTIFY
                   shouldShowEnableNotificationPopupChanged)

public:
    // The photo is uploaded redrawn this many points high at this scale when it is at
    // least that high.
    static constexpr qreal uploadHeight = 1280;
    static constexpr qreal uploadScale = 1;

    ImageEditView(Image selectedImage, bool isJpeg, ImageEditServices services = ImageEditServices::live(),
                  QObject* parent = nullptr);
    ~ImageEditView() override;

    // The picked photo and its format, fixed for the screen's life.
    [[nodiscard]] const Image& selectedImage() const { return m_selectedImage; }
    [[nodiscard]] bool isJpeg() const { return m_isJpeg; }

    [[nodiscard]] const std::optional<FilterOption>& selectedFilter() const { return m_selectedFilter; }
    [[nodiscard]] bool hasSelectedFilter() const { return m_selectedFilter.has_value(); }
    [[nodiscard]] const std::optional<Image>& generatedImage() const { return m_generatedImage; }
    [[nodiscard]] bool showAlert() const { return m_showAlert; }
    [[nodiscard]] QString alertTitle() const { return m_alertTitle; }
    [[nodiscard]] QString alertMessage() const { return m_alertMessage; }
    [[nodiscard]] QStringList alertMessageArguments() const { return m_alertMessageArguments; }
    [[nodiscard]] AlertItem alertItem() const
    {
        return {m_alertTitle, m_alertMessage, m_alertMessageArguments};
    }
    [[nodiscard]] static AlertItem creationIssueAlert();
    [[nodiscard]] bool isPolling() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString>& jobId() const;
    [[nodiscard]] bool showingRatingView() const { return m_showingRatingView; }
    [[nodiscard]] bool shouldShowCreationIssueView() const { return m_shouldShowCreationIssueView; }
    [[nodiscard]] bool shouldShowEnableNotificationPopup() const
    {
        return m_shouldShowEnableNotificationPopup;
    }
    [[nodiscard]] bool showThumbsUpToast() const { return m_showThumbsUpToast; }
    [[nodiscard]] bool showFeedbackView() const { return m_showFeedbackView; }
    [[nodiscard]] bool showOriginalImage() const { return m_showOriginalImage; }
    [[nodiscard]] const Image& shownPicture() const;
    [[nodiscard]] bool hasGeneratedImage() const { return m_generatedImage.has_value(); }
    [[nodiscard]] bool showsFeedbackRow() const { return m_generatedImage && m_showFeedbackView; }
    [[nodiscard]] CustomRatingView* ratingView() const { return m_ratingView; }
    [[nodiscard]] PushNotificationPopup* notificationPopup() const { return m_notificationPopup; }

    // The overlay flags. Showing the rating card or the prompt makes a new state for it.
    void setShowAlert(bool value);
    void setShowingRatingView(bool value);
    void setShouldShowCreationIssueView(bool value);
    void setShouldShowEnableNotificationPopup(bool value);
    void setShowThumbsUpToast(bool value);

    // The alert cards' dismiss actions; the texts stay.
    Q_INVOKABLE void dismissAlert();
    Q_INVOKABLE void dismissCreationIssueAlert();
    // The thanks toast hides itself through this, some seconds after it came.
    Q_INVOKABLE void hideThumbsUpToast();

    // The style strip's selection. A change to a style starts a generation with it;
    // choosing the style already selected changes nothing and starts nothing.
    Q_INVOKABLE void selectFilter(const FilterOption& option);
    // The style strip's entries, read afresh at each call; the built-in list when no
    // source is given.
    Q_INVOKABLE QList<FilterOption> filterOptions() const;
    [[nodiscard]] QList<FilterOption> shownFilterOptions() const { return m_shownFilterOptions; }
    void setSelectedFilter(const std::optional<FilterOption>& option);

    // Generation run and job polling. The answers are handled by the run, which goes on
    // when the screen has closed.
    void startGeneration(const FilterOption& filter);
    void handleGenerateResult(const JobResult& result);
    void pollJobStatus();
    void handleJobStatusResult(const JobResult& result);

    // Result feedback and saving.
    Q_INVOKABLE void toggleOriginalImage();
    Q_INVOKABLE void dislikeResult();
    Q_INVOKABLE void likeResult();
    // Asks for photo-library access, then saves the result shown now. The answers come on
    // the library's threads; the save goes on when the screen has closed.
    Q_INVOKABLE void saveGeneratedImage();

    // Rating schedule and notification check.
    Q_INVOKABLE void recordAppOpen();
    Q_INVOKABLE void scheduleRatingPrompt();
    // On the thread the settings arrive on; counts denials also after the screen closed.
    void handleNotificationSettings(const NotificationSettings& settings);

    // The back button.
    Q_INVOKABLE void dismiss();

    // The rating card's threshold for frequency `f` after `n` taps on "not now". Sets
    // `resetNotNowCount` when the cycle starts again. Saturates instead of overflowing.
    static qint64 ratingThreshold(qint64 f, qint64 n, bool* resetNotNowCount);

    // "<image name lowercased>_<mode>" + suffix, empty parts when no style is selected.
    static QString styleEventName(const std::optional<FilterOption>& filter, const QString& suffix);

signals:
    void selectedFilterChanged();
    void generatedImageChanged();
    void showAlertChanged();
    void alertTitleChanged();
    void alertMessageChanged();
    void alertItemChanged();
    void isPollingChanged();
    void isLoadingChanged();
    void jobIdChanged();
    void showingRatingViewChanged();
    void shouldShowCreationIssueViewChanged();
    void shouldShowEnableNotificationPopupChanged();
    void showThumbsUpToastChanged();
    void showFeedbackViewChanged();
    void showOriginalImageChanged();
    void shownFilterOptionsChanged();
    void shownPictureChanged();
    void showsFeedbackRowChanged();
    // The presentation that shows this screen should close.
    void dismissRequested();

private:
    // What the screen's requests need once it has closed; see imageeditview.cpp.
    class Session;

    [[nodiscard]] FilterOption selectedFilterOrEmpty() const
    {
        return m_selectedFilter.value_or(FilterOption());
    }
    [[nodiscard]] Image generatedImageOrNull() const { return m_generatedImage.value_or(Image()); }
    [[nodiscard]] QString jobIdOrEmpty() const { return jobId().value_or(QString()); }

    void setGeneratedImage(const std::optional<Image>& image);
    void setAlertTitle(const QString& key);
    void setAlertMessage(const QString& key, const QStringList& arguments = {});
    void setIsPolling(bool value);
    void setIsLoading(bool value);
    void setJobId(const std::optional<QString>& id);
    void setShowFeedbackView(bool value);
    void setShowOriginalImage(bool value);
    // Shows a completed job's decoded picture, or the alert of one too large to open.
    void showGeneratedImage(const Image& picture, Image::DecodeFailure failure);
    // Reads the style list again and publishes it when it differs.
    void refreshFilterOptions();
    template <typename State, typename Services>
    void setOverlayShown(bool value, bool& flag, QPointer<State>& state, const Services& services,
                         void (ImageEditView::*changed)(), void (ImageEditView::*setter)(bool));

    const Image m_selectedImage;
    const bool m_isJpeg;
    // Shared with every request under way; holds the services, the job polled and whether
    // it is, and this screen while it exists.
    const std::shared_ptr<Session> m_session;
    const ImageEditServices& m_services;

    std::optional<FilterOption> m_selectedFilter;
    std::optional<Image> m_generatedImage;
    bool m_showAlert = false;
    QString m_alertTitle;
    QString m_alertMessage;
    QStringList m_alertMessageArguments;
    bool m_isLoading = false;
    bool m_showingRatingView = false;
    bool m_shouldShowCreationIssueView = false;
    bool m_shouldShowEnableNotificationPopup = false;
    bool m_showThumbsUpToast = false;
    bool m_showFeedbackView = true;
    bool m_showOriginalImage = true;
    QList<FilterOption> m_shownFilterOptions;
    QPointer<CustomRatingView> m_ratingView;
    QPointer<PushNotificationPopup> m_notificationPopup;
    // Counts the pictures sent off to be decoded, so only the latest one is shown.
    quint64 m_generatedImageDecodes = 0;
};
