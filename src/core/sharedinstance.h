#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>

// The shared instance of a platform facility: made on first use by `makeDefault`, and
// replaceable (tests install doubles; nullptr brings the default back on next use).
template <typename T> class SharedInstance {
public:
    explicit SharedInstance(std::function<std::shared_ptr<T>()> makeDefault)
        : m_makeDefault(std::move(makeDefault))
    {}

    std::shared_ptr<T> get()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_instance)
            m_instance = m_makeDefault();
        return m_instance;
    }

    void set(std::shared_ptr<T> instance)
    {
        QMutexLocker lock(&m_mutex);
        m_instance = std::move(instance);
    }

private:
    QMutex m_mutex;
    std::function<std::shared_ptr<T>()> m_makeDefault;
    std::shared_ptr<T> m_instance;
};
