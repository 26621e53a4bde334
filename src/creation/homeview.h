#pragma once

#include "components/alertitem.h"
#include "components/picturetype.h"
#include "creation/imageeditservices.h"
#include "creation/imageeditview.h"
#include "creation/imagepicker.h"
#include "platform/photopicker.h"
#include "services/screenrecords.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// What the home screen needs from the rest of the app.
struct HomeViewServices {
    // Given to each editing screen the home screen opens.
    ImageEditServices editServices;
    // From an accepted photo to the editing screen covering the home screen.
    double editPresentationDelaySeconds = 0.6;
    ScreenRecords records;

    static HomeViewServices live();
};

// The main screen's content: the upload button that opens the photo picker, the
// data-safety sheet, the alerts of a refused photo, and the editing screen opened for
// each newly accepted photo. HomeView.qml draws it; QML makes it as `HomeViewState`.
// HomeView.qml writes none of the flags: its taps and its cards' dismissals call the
// operations below.
class HomeView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeViewState)
    Q_PROPERTY(bool isPickerPresented READ isPickerPresented WRITE setIsPickerPresented NOTIFY
                   isPickerPresentedChanged)
    // The photo, a null picture while none is selected.
    Q_PROPERTY(Image selectedImage READ selectedImageOrNull NOTIFY selectedImageChanged)
    Q_PROPERTY(bool isJpeg READ isJpeg NOTIFY isJpegChanged)
    Q_PROPERTY(bool showUnsupportedFormatAlert READ showUnsupportedFormatAlert WRITE
                   setShowUnsupportedFormatAlert NOTIFY showUnsupportedFormatAlertChanged)
    Q_PROPERTY(bool isEditViewPresented READ isEditViewPresented WRITE setIsEditViewPresented NOTIFY
                   isEditViewPresentedChanged)
    Q_PROPERTY(bool showLowResolutionAlert READ showLowResolutionAlert WRITE setShowLowResolutionAlert NOTIFY
                   showLowResolutionAlertChanged)
    Q_PROPERTY(
        bool showBottomSheet READ showBottomSheet WRITE setShowBottomSheet NOTIFY showBottomSheetChanged)
    // What the two alert cards of a refused photo show.
    Q_PROPERTY(AlertItem unsupportedFormatAlert READ unsupportedFormatAlert CONSTANT)
    Q_PROPERTY(AlertItem lowResolutionAlert READ lowResolutionAlert CONSTANT)
    // The picker screen while it is presented, for the dialog that shows it; null otherwise.
    Q_PROPERTY(PhotoPicker* picker READ picker NOTIFY pickerChanged)
    // The editing screen while it covers the home screen; null otherwise. It changes with
    // isEditViewPresented, whose signal it shares: while that signal is heard on closing,
    // it still gives the leaving screen, so nothing drawn reads a state that is gone.
    Q_PROPERTY(ImageEditView* editView READ editView NOTIFY isEditViewPresentedChanged)

public:
    // The live app's services; this is how QML makes one.
    explicit HomeView(QObject* parent = nullptr);
    explicit HomeView(HomeViewServices services, QObject* parent = nullptr);
    ~HomeView() override;

    static constexpr QSizeF minimumResolution{300, 300};

    [[nodiscard]] bool isPickerPresented() const { return m_isPickerPresented; }
    [[nodiscard]] const std::optional<Image>& selectedImage() const { return m_selectedImage; }
    [[nodiscard]] bool isJpeg() const { return m_isJpeg; }
    [[nodiscard]] bool showUnsupportedFormatAlert() const { return m_showUnsupportedFormatAlert; }
    [[nodiscard]] bool isEditViewPresented() const { return m_isEditViewPresented; }
    [[nodiscard]] bool showLowResolutionAlert() const { return m_showLowResolutionAlert; }
    [[nodiscard]] bool showBottomSheet() const { return m_showBottomSheet; }
    [[nodiscard]] static AlertItem unsupportedFormatAlert();
    [[nodiscard]] static AlertItem lowResolutionAlert();
    [[nodiscard]] PhotoPicker* picker() const { return m_picker; }
    [[nodiscard]] ImageEditView* editView() const { return m_editView; }

    // Showing the flag true presents the picker (a new one each time); false closes it.
    void setIsPickerPresented(bool value);
    void setShowUnsupportedFormatAlert(bool value);
    // True opens a new editing screen for the photo selected at that moment (none when no
    // photo is selected); false closes it.
    void setIsEditViewPresented(bool value);
    void setShowLowResolutionAlert(bool value);
    void setShowBottomSheet(bool value);

    // The upload button.
    Q_INVOKABLE void togglePicker();
    // The data-safety button.
    Q_INVOKABLE void toggleDataSafetySheet();
    // Closes the data-safety sheet: a tap on its dimming layer, or the sheet's own
    // dismissal (its button or a drag down).
    Q_INVOKABLE void dismissBottomSheet();
    // The alert cards' dismiss actions.
    Q_INVOKABLE void dismissUnsupportedFormatAlert();
    Q_INVOKABLE void dismissLowResolutionAlert();

    // The picker sheet's content, as presented now (tests reach the picker's coordinator
    // through it).
    [[nodiscard]] std::shared_ptr<ImagePicker::Coordinator> pickerCoordinator() const
    {
        return m_pickerCoordinator;
    }

signals:
    void isPickerPresentedChanged();
    void selectedImageChanged();
    void isJpegChanged();
    void showUnsupportedFormatAlertChanged();
    void isEditViewPresentedChanged();
    void showLowResolutionAlertChanged();
    void showBottomSheetChanged();
    void pickerChanged();

private:
    [[nodiscard]] Image selectedImageOrNull() const { return m_selectedImage.value_or(Image()); }
    // Written by the picker only.
    void setSelectedImage(const std::optional<Image>& image);
    void setIsJpeg(bool value);
    // Runs on every change of the selected photo.
    void onImageSelected(const std::optional<Image>& image);

    [[nodiscard]] ImagePicker imagePicker();
    void presentPicker();
    void closePicker();
    void presentEditScreen();
    void closeEditScreen();

    HomeViewServices m_services;

    bool m_isPickerPresented = false;
    std::optional<Image> m_selectedImage;
    bool m_isJpeg = false;
    bool m_showUnsupportedFormatAlert = false;
    bool m_isEditViewPresented = false;
    bool m_showLowResolutionAlert = false;
    bool m_showBottomSheet = false;

    // The sheet's content lives on after the sheet has closed, so that a photo still
    // loading reaches the screen; the next presentation replaces it.
    std::shared_ptr<ImagePicker::Coordinator> m_pickerCoordinator;
    QPointer<PhotoPicker> m_picker;
    QPointer<ImageEditView> m_editView;
};
