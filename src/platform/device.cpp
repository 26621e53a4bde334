#include "device.h"

#include <algorithm>

Device::Device(QObject* parent)
    : QObject(parent)
{}

Device& Device::current()
{
    static Device device;
    return device;
}

QSize Device::launchWindowSize() const
{
    return m_forced && m_idiom == Pad ? tabletWindowSize : phoneWindowSize;
}

void Device::setIdiom(Idiom idiom)
{
    m_forced = true;
    assignIdiom(idiom);
}

void Device::clearForcedIdiom()
{
    m_forced = false;
    if (m_window)
        updateFromWindowSize(m_window->size());
}

void Device::setScreenHeight(qreal height)
{
    if (qFuzzyCompare(m_screenHeight, height))
        return;
    m_screenHeight = height;
    emit screenHeightChanged();
}

bool Device::applyArguments(const QStringList& arguments, QString* error)
{
    QString value;
    bool given = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--idiom")) {
            value = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
            given = true;
            break;
        }
        if (argument.startsWith(QLatin1String("--idiom="))) {
            value = argument.mid(8);
            given = true;
            break;
        }
    }
    if (!given)
        return true;
    if (value == QLatin1String("pad")) {
        setIdiom(Pad);
        setScreenHeight(tabletWindowSize.height());
        return true;
    }
    if (value == QLatin1String("phone")) {
        setIdiom(Phone);
        setScreenHeight(phoneWindowSize.height());
        return true;
    }
    if (error)
        *error = QStringLiteral("--idiom takes pad or phone, not \"%1\"").arg(value);
    return false;
}

void Device::trackWindow(QWindow* window)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (!window)
        return;
    const auto follow = [this] {
        if (m_window)
            updateFromWindowSize(m_window->size());
    };
    connect(window, &QWindow::widthChanged, this, follow);
    connect(window, &QWindow::heightChanged, this, follow);
    follow();
}

void Device::updateFromWindowSize(QSizeF size)
{
    if (size.isEmpty())
        return;
    setScreenHeight(size.height());
    if (!m_forced)
        assignIdiom(idiomForWindowSize(size));
}

Device::Idiom Device::idiomForWindowSize(QSizeF size)
{
    return std::min(size.width(), size.height()) >= tabletShorterSide ? Pad : Phone;
}

void Device::assignIdiom(Idiom idiom)
{
    if (m_idiom == idiom)
        return;
    m_idiom = idiom;
    emit idiomChanged();
}
