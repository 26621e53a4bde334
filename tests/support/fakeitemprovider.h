#pragma once

// A picked item for tests: the types it offers, whether it can be loaded, and the image
// its load gives (none: a load that ends without an object). The load answers on a worker
// thread, at once or when the test releases it.

#include "platform/photopicker.h"

#include <QImage>
#include <QMutex>
#include <QStringList>

#include <memory>
#include <thread>

class FakeItemProvider final : public ItemProvider {
public:
    FakeItemProvider(QStringList types, std::optional<Image> image, bool canLoad = true)
        : m_types(std::move(types))
        , m_image(std::move(image))
        , m_canLoad(canLoad)
    {}

    static std::shared_ptr<FakeItemProvider> png(const QImage& pixels)
    {
        return std::make_shared<FakeItemProvider>(QStringList{UniformType::png}, Image(pixels));
    }
    static std::shared_ptr<FakeItemProvider> jpeg(const QImage& pixels)
    {
        return std::make_shared<FakeItemProvider>(QStringList{UniformType::jpeg}, Image(pixels));
    }

    [[nodiscard]] bool hasItemConformingToTypeIdentifier(const QString& type) const override
    {
        return m_types.contains(type);
    }
    [[nodiscard]] bool canLoadImage() const override { return m_canLoad; }

    void loadImage(ImageCompletion completion) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_loads;
        if (m_holdLoads) {
            m_held = std::move(completion);
            return;
        }
        answer(std::move(completion));
    }

    // Keeps the next load's completion until release() is called.
    void holdLoads() { m_holdLoads = true; }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        if (m_held)
            answer(std::exchange(m_held, {}));
    }
    [[nodiscard]] int loads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loads;
    }

private:
    void answer(ImageCompletion completion)
    {
        std::thread([completion = std::move(completion), image = m_image] {
            completion(image, image ? std::nullopt : std::optional<QString>(QStringLiteral("no image")));
        }).detach();
    }

    QStringList m_types;
    std::optional<Image> m_image;
    bool m_canLoad;
    bool m_holdLoads = false;
    ImageCompletion m_held;
    int m_loads = 0;
    mutable QMutex m_mutex;
};

// A plain picture of `width` × `height` pixels at `scale` pixels per point.
inline QImage pictureOf(int width, int height, qreal scale = 1.0, QColor colour = Qt::darkCyan)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    pixels.fill(colour);
    pixels.setDevicePixelRatio(scale);
    return pixels;
}
