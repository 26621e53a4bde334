#include "imagepicker.h"

#include "core/mainqueue.h"
#include "creation/imageeditview.h"
#include "platform/console.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// A picked photo is decoded no larger than the app will use it: the upload is drawn from
// it at the editing screen's height, and the screen shows it at most as large as the
// largest display, in device pixels.
ImageDecoder::Reduction pickedPhotoReduction()
{
    ImageDecoder::Reduction reduction;
    reduction.height = int(std::ceil(ImageEditView::uploadHeight * ImageEditView::uploadScale));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSizeF pixels = QSizeF(screen->size()) * screen->devicePixelRatio();
            reduction.longSide =
                std::max(reduction.longSide, int(std::ceil(std::max(pixels.width(), pixels.height()))));
        }
    }
    return reduction;
}

} // namespace

ImagePicker::Coordinator::Coordinator(ImagePicker parent)
    : parent(std::move(parent))
{}

std::shared_ptr<ImagePicker::Coordinator> ImagePicker::makeCoordinator() const
{
    return std::make_shared<Coordinator>(*this);
}

std::unique_ptr<PhotoPicker> ImagePicker::makeUIViewController(Coordinator& coordinator) const
{
    auto controller = std::make_unique<PhotoPicker>();
    controller->setDelegate(&coordinator);
    controller->setReduction(pickedPhotoReduction());
    return controller;
}

void ImagePicker::Coordinator::picker(PhotoPicker& picker, const QList<PickerResult>& results)
{
    picker.dismiss(true);
    if (results.isEmpty() || !results.first().itemProvider)
        return;

    const std::shared_ptr<ItemProvider> provider = results.first().itemProvider;
    if (provider->hasItemConformingToTypeIdentifier(UniformType::png)) {
        Console::print(QStringLiteral("Selected image is a PNG"));
        loadPickedImage(provider, false);
        return;
    }
    if (provider->hasItemConformingToTypeIdentifier(UniformType::jpeg)) {
        Console::print(QStringLiteral("Selected image is a JPEG"));
        loadPickedImage(provider, true);
        return;
    }
    // Not during the pick itself: on the next turn, with the coordinator held until then.
    MainQueue::async([self = shared_from_this()] { self->parent.showUnsupportedFormatAlert(true); });
}

void ImagePicker::Coordinator::loadPickedImage(const std::shared_ptr<ItemProvider>& provider, bool isJpeg)
{
    if (!provider->canLoadImage())
        return;
    std::weak_ptr<Coordinator> weakSelf = weak_from_this();
    provider->loadImage([weakSelf, isJpeg](std::optional<Image> image, std::optional<QString>) {
        MainQueue::async([weakSelf, isJpeg, image = std::move(image)] {
            // A picker torn down in the meantime loses the pick without a message.
            if (const auto self = weakSelf.lock())
                self->acceptPickedImage(image, isJpeg);
        });
    });
}

void ImagePicker::Coordinator::acceptPickedImage(const std::optional<Image>& image, bool isJpeg)
{
    if (image && !image->isNull()) {
        const QSizeF size = image->size();
        // Written so that a side that is not a number fails.
        if (size.width() >= parent.minimumResolution.width() &&
            size.height() >= parent.minimumResolution.height()) {
            parent.selectedImage(*image);
            parent.isJpeg(isJpeg);
            return;
        }
    }
    parent.showLowResolutionAlert(true);
}
