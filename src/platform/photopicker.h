#pragma once

#include "core/image.h"
#include "core/imagedecoder.h"
#include "core/picturefile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// Type identifiers of picked items.
namespace UniformType {
inline const QString png = QStringLiteral("public.png");
inline const QString jpeg = QStringLiteral("public.jpeg");
} // namespace UniformType

// One picked item: what types it offers and a way to load it as an image.
class ItemProvider {
public:
    // Called on a worker thread: the image, or none, and the error that ended the load.
    using ImageCompletion = std::function<void(std::optional<Image> image, std::optional<QString> error)>;

    virtual ~ItemProvider() = default;

    [[nodiscard]] virtual bool hasItemConformingToTypeIdentifier(const QString& type) const = 0;
    [[nodiscard]] virtual bool canLoadImage() const = 0;
    // Loads the item as an image off the caller's thread; `completion` runs once, on a
    // worker thread.
    virtual void loadImage(ImageCompletion completion) = 0;
};

// A picked file. Its type is told by its first bytes, never by its name: PNG and JPEG by
// their signatures; anything else, and anything but a regular file (a named pipe, a
// device), conforms to neither. A large photo is decoded at the reduced size `reduction`
// allows (see ImageDecoder::Reduction), keeping its full size in points.
class FileItemProvider final : public ItemProvider {
public:
    // Reads the file's first bytes, which can take any time (a slow disk, a network
    // folder): made off the main thread.
    explicit FileItemProvider(QString path, ImageDecoder::Reduction reduction = {});

    [[nodiscard]] bool hasItemConformingToTypeIdentifier(const QString& type) const override;
    [[nodiscard]] bool canLoadImage() const override;
    void loadImage(ImageCompletion completion) override;

    // The type a file's leading bytes announce: UniformType::png, UniformType::jpeg or empty.
    static QString typeOfContent(const QByteArray& leadingBytes);

    // Decodes upright (EXIF orientation applied) and in sRGB, at scale 1 or, reduced, at
    // the scale of the reduction. Unreadable, incomplete or undecodable files and pictures
    // above Image::maximumPixels give no image and an error that says which.
    static std::optional<Image> decode(const QString& path, QString* error,
                                       ImageDecoder::Reduction reduction = {});

private:
    static QString typeOf(PictureFile::Format format);

    QString m_path;
    ImageDecoder::Reduction m_reduction;
    QString m_type;
};

// What a pick hands to the delegate: one entry per picked item.
struct PickerResult {
    std::shared_ptr<ItemProvider> itemProvider;
};

class PhotoPicker;

// Told once when the user has picked or cancelled, on the main thread.
class PhotoPickerDelegate {
public:
    virtual ~PhotoPickerDelegate() = default;
    virtual void picker(PhotoPicker& picker, const QList<PickerResult>& results) = 0;
};

// The photo picker screen: one image, or cancel. It holds the pick's state; a file dialog
// on the QML side (PhotoPickerDialog) shows it while it is presented and reports the
// outcome through finishPicking() or cancel(). Tests call those directly, with no dialog.
class PhotoPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A picker is presented by the home screen.")
    Q_PROPERTY(QUrl folder READ folder CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(QString filterTitle READ filterTitle CONSTANT)

public:
    explicit PhotoPicker(QObject* parent = nullptr);

    // The delegate is not owned; it must outlive the picker or be cleared first.
    void setDelegate(PhotoPickerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] PhotoPickerDelegate* delegate() const { return m_delegate; }

    // How far picked photos may be reduced as they are decoded; by default not at all.
    void setReduction(ImageDecoder::Reduction reduction) { m_reduction = reduction; }
    [[nodiscard]] ImageDecoder::Reduction reduction() const { return m_reduction; }

    // Where the dialog opens: the folder of the last picture picked while it still
    // exists (kept in the platform's store, so across runs), else the user's Pictures
    // folder, else home.
    [[nodiscard]] QUrl folder() const;
    // The file names the dialog lists besides folders: every kind of picture, as a photo
    // library would offer (the app decides what it accepts once one is picked). Matched
    // regardless of case, as cameras name their files "IMG_0001.JPG".
    [[nodiscard]] QStringList nameFilters() const;
    // What the dialog says it lists: "Images (*.png *.jpg …)".
    [[nodiscard]] QString filterTitle() const;

    // A path the user typed, as the address of what is there: "~" is the home folder, a
    // relative path starts in `folder`. Empty when nothing is there.
    Q_INVOKABLE QUrl locate(const QString& typed, const QUrl& folder) const;
    Q_INVOKABLE bool isFolder(const QUrl& url) const;
    // The folder that holds `folder`; empty for the root of the file system.
    Q_INVOKABLE QUrl parentOf(const QUrl& folder) const;
    // The path a user reads and types for a local file's address.
    Q_INVOKABLE QString pathOf(const QUrl& url) const;
    // Whether `url` is a file that can be picked: a regular file, not a folder, a named
    // pipe or a device (which could keep a reader waiting for ever).
    Q_INVOKABLE bool isPickable(const QUrl& url) const;

    // The dialog accepted a file: the delegate gets it as the one result, and its folder
    // is where the next picker opens. The file's first bytes are read on a worker thread
    // first (they tell its type), so the delegate hears of it on a later turn of the main
    // loop; a later accept or cancel meanwhile counts for nothing.
    Q_INVOKABLE void finishPicking(const QUrl& file);
    // The dialog was closed without a file: the delegate gets no results.
    Q_INVOKABLE void cancel();
    // Any results, as the platform would hand them over. Only the first call counts.
    void finish(const QList<PickerResult>& results);

    // Closes the picker's screen.
    void dismiss(bool animated);
    [[nodiscard]] bool isDismissed() const { return m_dismissed; }

signals:
    void dismissRequested(bool animated);

private:
    PhotoPickerDelegate* m_delegate = nullptr;
    ImageDecoder::Reduction m_reduction;
    bool m_picking = false; // a picked file's first bytes are being read
    bool m_finished = false;
    bool m_dismissed = false;
};
