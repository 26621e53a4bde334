#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>

// A process-wide instance that is made on first use and that tests may replace. Keep one
// as a function-local static next to the interface it serves.
template <typename T>
class SharedInstance {
public:
    explicit SharedInstance(std::function<std::shared_ptr<T>()> makeDefault)
        : m_makeDefault(std::move(makeDefault))
    {
    }

    T& get()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_instance)
            m_instance = m_makeDefault();
        return *m_instance;
    }

    // nullptr: the default is made again on the next use.
    void replace(std::shared_ptr<T> instance)
    {
        QMutexLocker lock(&m_mutex);
        m_instance = std::move(instance);
    }

private:
    QMutex m_mutex;
    std::function<std::shared_ptr<T>()> m_makeDefault;
    std::shared_ptr<T> m_instance;
};
