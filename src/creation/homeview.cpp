/*
 * Keeps the home screen's flags and turns their changes into objects: setting the picker flag true
 * builds a picker and its coordinator, and false tears the picker down. A newly selected photo
 * schedules the edit flag, and setting that flag true builds an ImageEditView for the photo. Both
 * child screens are parented to this object and report their own closing through dismissRequested,
 * which writes the flag back to false. The picker's writes come in through callbacks holding a
 * QPointer, so writes that arrive after this object is gone are dropped. Every setter returns
 * early on an unchanged value, which also keeps the re-entrant write-backs from looping.
 */
#include "homeview.h"

#include "core/mainqueue.h"

#include <utility>

HomeViewServices HomeViewServices::live()
{
    HomeViewServices services;
    services.editServices = ImageEditServices::live();
    services.records = ScreenRecords::live();
    return services;
}

HomeView::HomeView(QObject* parent)
    : HomeView(HomeViewServices::live(), parent)
{}

HomeView::HomeView(HomeViewServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

// The picker is a child, so ~QObject deletes it only after this body has run; its delegate is
// detached first, as closePicker does.
HomeView::~HomeView()
{
    if (m_picker)
        m_picker->setDelegate(nullptr);
}

AlertItem HomeView::unsupportedFormatAlert()
{
    return {QStringLiteral("unsupported_format"), QStringLiteral("unsupported_format_description"), {}};
}

AlertItem HomeView::lowResolutionAlert()
{
    return {QStringLiteral("low_resolution"), QStringLiteral("low_resolution_description"), {}};
}

void HomeView::setIsPickerPresented(bool value)
{
    // The guard makes the dismissRequested write-back a no-op when the flag is already false, and
    // makes each false-to-true change build a fresh picker.
    if (m_isPickerPresented == value)
        return;
    m_isPickerPresented = value;
    if (value)
        presentPicker();
    else
        closePicker();
    emit isPickerPresentedChanged();
}

void HomeView::setSelectedImage(const std::optional<Image>& image)
{
    // An image equal to the current one emits nothing and schedules no editor; clearing to no
    // image emits, but onImageSelected ignores it.
    if (m_selectedImage == image)
        return;
    m_selectedImage = image;
    emit selectedImageChanged();
    onImageSelected(m_selectedImage);
}

void HomeView::setIsJpeg(bool value)
{
    if (m_isJpeg == value)
        return;
    m_isJpeg = value;
    emit isJpegChanged();
}

void HomeView::setShowUnsupportedFormatAlert(bool value)
{
    if (m_showUnsupportedFormatAlert == value)
        return;
    m_showUnsupportedFormatAlert = value;
    emit showUnsupportedFormatAlertChanged();
}

void HomeView::setIsEditViewPresented(bool value)
{
    if (m_isEditViewPresented == value)
        return;
    // The screen is built before the emit and dropped after it; that order lets editView, which
    // shares this signal, give the new screen on opening and the leaving one on closing.
    m_isEditViewPresented = value;
    if (value)
        presentEditScreen();
    emit isEditViewPresentedChanged();
    if (!value)
        closeEditScreen();
}

void HomeView::setShowLowResolutionAlert(bool value)
{
    if (m_showLowResolutionAlert == value)
        return;
    m_showLowResolutionAlert = value;
    emit showLowResolutionAlertChanged();
}

void HomeView::setShowBottomSheet(bool value)
{
    if (m_showBottomSheet == value)
        return;
    m_showBottomSheet = value;
    emit showBottomSheetChanged();
}

void HomeView::togglePicker()
{
    setIsPickerPresented(!m_isPickerPresented);
}

void HomeView::toggleDataSafetySheet()
{
    setShowBottomSheet(!m_showBottomSheet);
    // The event is logged on every tap, whether the sheet opens or closes.
    m_services.records.analytics().logEvent(QStringLiteral("data_safety_click"));
}

void HomeView::dismissBottomSheet()
{
    setShowBottomSheet(false);
}

void HomeView::dismissUnsupportedFormatAlert()
{
    setShowUnsupportedFormatAlert(false);
}

void HomeView::dismissLowResolutionAlert()
{
    setShowLowResolutionAlert(false);
}

void HomeView::onImageSelected(const std::optional<Image>& image)
{
    if (!image)
        return;
    // Nothing cancels this: it opens the editor even if the user has since done something
    // else, with the photo selected when it runs.
    MainQueue::asyncAfter(m_services.editPresentationDelaySeconds, [self = QPointer<HomeView>(this)] {
        // If the editor is already presented, the setter's guard makes this write a no-op, so no
        // second screen is built.
        if (self)
            self->setIsEditViewPresented(true);
    });
}

ImagePicker HomeView::imagePicker()
{
    // The picker's writes may arrive after this screen has gone (a queued alert holds its
    // coordinator); they then land nowhere.
    const QPointer<HomeView> self(this);
    ImagePicker picker;
    picker.selectedImage = [self](const std::optional<Image>& image) {
        if (self)
            self->setSelectedImage(image);
    };
    picker.isJpeg = [self](const bool& value) {
        if (self)
            self->setIsJpeg(value);
    };
    picker.showUnsupportedFormatAlert = [self](const bool& value) {
        if (self)
            self->setShowUnsupportedFormatAlert(value);
    };
    picker.showLowResolutionAlert = [self](const bool& value) {
        if (self)
            self->setShowLowResolutionAlert(value);
    };
    picker.minimumResolution = minimumResolution;
    return picker;
}

void HomeView::presentPicker()
{
    const ImagePicker picker = imagePicker();
    m_pickerCoordinator = picker.makeCoordinator();
    // The controller is built around the coordinator and released from its unique_ptr; from here
    // the QObject parent owns it.
    PhotoPicker* controller = picker.makeUIViewController(*m_pickerCoordinator).release();
    controller->setParent(this);
    // However the sheet closes, its flag reads false again.
    connect(controller, &PhotoPicker::dismissRequested, this, [this] { setIsPickerPresented(false); });
    m_picker = controller;
    emit pickerChanged();
}

void HomeView::closePicker()
{
    PhotoPicker* controller = m_picker;
    if (!controller)
        return;
    // The pointer is cleared and the delegate detached before the signal, so QML reads a null
    // picker; deletion is deferred because this can run inside the controller's own
    // dismissRequested.
    m_picker = nullptr;
    controller->setDelegate(nullptr);
    emit pickerChanged();
    controller->deleteLater();
}

void HomeView::presentEditScreen()
{
    if (!m_selectedImage)
        return; // the cover opens empty
    // The screen gets the photo, its format flag and the edit services, and belongs to this object
    // until closeEditScreen.
    auto* view = new ImageEditView(*m_selectedImage, m_isJpeg, m_services.editServices, this);
    connect(view, &ImageEditView::dismissRequested, this, [this] { setIsEditViewPresented(false); });
    m_editView = view;
}

void HomeView::closeEditScreen()
{
    // The screen that drew it has been told to go; its state goes after it.
    if (ImageEditView* view = std::exchange(m_editView, nullptr))
        view->deleteLater();
}
