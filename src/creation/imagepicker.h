#pragma once

#include "core/image.h"
#include "platform/photopicker.h"

#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

// The photo picker as the home screen presents it. It reports its outcome only by
// writing into the home screen's state through four bindings: the accepted image, its
// JPEG flag, and the two alert flags. Only PNG and JPEG files are accepted, and only when
// both sides reach the minimum resolution in points.
struct ImagePicker {
    // A write into state the presenter owns.
    template <typename T> using Binding = std::function<void(const T&)>;

    Binding<std::optional<Image>> selectedImage;
    Binding<bool> isJpeg;
    Binding<bool> showUnsupportedFormatAlert;
    Binding<bool> showLowResolutionAlert;
    QSizeF minimumResolution;

    class Coordinator;

    [[nodiscard]] std::shared_ptr<Coordinator> makeCoordinator() const;
    // The picker screen: one image, images only, told to report to `coordinator`, which
    // must outlive it.
    [[nodiscard]] std::unique_ptr<PhotoPicker> makeUIViewController(Coordinator& coordinator) const;
};

// Receives the pick and writes its outcome through the parent's bindings.
class ImagePicker::Coordinator final : public PhotoPickerDelegate,
                                       public std::enable_shared_from_this<Coordinator> {
public:
    explicit Coordinator(ImagePicker parent);

    // The user picked or cancelled; on the main thread.
    void picker(PhotoPicker& picker, const QList<PickerResult>& results) override;

    // Loads the item as an image and hands it to the acceptance step on the main
    // queue. The load does not keep the coordinator alive.
    void loadPickedImage(const std::shared_ptr<ItemProvider>& provider, bool isJpeg);

    // On the main queue: the loaded image (or none) and the JPEG flag of its entry.
    void acceptPickedImage(const std::optional<Image>& image, bool isJpeg);

    const ImagePicker parent;
};
