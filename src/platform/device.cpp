/*
 * Keeps one process-wide device state, an idiom (phone or pad) and a screen height, each emitting
 * its change signal only when the value really changes. The tracked window's size sets both until
 * setIdiom or an `--idiom` argument forces the idiom, and clearForcedIdiom hands it back to the
 * window. The launch window size is the phone or tablet size, shrunk to the screen area given to
 * fitLaunchWindowInto, so that call must come before launchWindowSize is read.
 */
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
    // The tablet size is used only when the pad idiom is forced; a pad idiom taken from the
    // window's size still launches at the phone size.
    return fittedWindowSize(m_forced && m_idiom == Pad ? tabletWindowSize : phoneWindowSize,
                            m_availableScreenSize);
}

void Device::fitLaunchWindowInto(QSize availableScreenSize)
{
    m_availableScreenSize = availableScreenSize;
}

QSize Device::fittedWindowSize(QSize wanted, QSize available)
{
    if (available.isEmpty() || wanted.isEmpty())
        return wanted;
    const QSize room = available - windowFrameAllowance;
    // Room is empty when the frame allowance is larger than the screen on either side (a 10×40
    // screen leaves -6×-8), and the wanted size is then kept. Example: 390×844 wanted on 1366×768
    // gives a room of 1350×720 and a scale of min(3.46, 0.853), so the result is 333×720.
    if (room.isEmpty() || (room.width() >= wanted.width() && room.height() >= wanted.height()))
        return wanted;
    const qreal scale =
        std::min(qreal(room.width()) / wanted.width(), qreal(room.height()) / wanted.height());
    // Rounding never leaves the room: each side is at most the room's, a whole number.
    return {std::max(1, qRound(wanted.width() * scale)), std::max(1, qRound(wanted.height() * scale))};
}

void Device::setIdiom(Idiom idiom)
{
    m_forced = true;
    assignIdiom(idiom);
}

void Device::clearForcedIdiom()
{
    m_forced = false;
    // Without a tracked window the idiom keeps its forced value until the next window-size update.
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
    // Only the first `--idiom` counts; a bare `--idiom` as the last argument gives an empty value,
    // which is rejected.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--idiom")) {
            value = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
            given = true;
            break;
        }
        if (argument.startsWith(QLatin1String("--idiom="))) {
            // Skips the 8 characters of "--idiom=".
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
    // On a bad value neither the idiom nor the forced flag is changed.
    if (error)
        *error = QStringLiteral("--idiom takes pad or phone, not \"%1\"").arg(value);
    return false;
}

void Device::trackWindow(QWindow* window)
{
    // Drops the old window's connections so its resizes no longer drive this object.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (!window)
        return;
    const auto follow = [this] {
        // m_window is a QPointer, so a destroyed window reads as null here.
        if (m_window)
            updateFromWindowSize(m_window->size());
    };
    connect(window, &QWindow::widthChanged, this, follow);
    connect(window, &QWindow::heightChanged, this, follow);
    // Adopts the window's current size at once instead of waiting for its first resize.
    follow();
}

void Device::updateFromWindowSize(QSizeF size)
{
    // A 0×0 size, as an unshown window has, changes nothing. The screen height follows the window
    // even while the idiom is forced.
    if (size.isEmpty())
        return;
    setScreenHeight(size.height());
    if (!m_forced)
        assignIdiom(idiomForWindowSize(size));
}

Device::Idiom Device::idiomForWindowSize(QSizeF size)
{
    // 700×500 has a shorter side of 500, so it is a Phone; 820×1180 is a Pad.
    return std::min(size.width(), size.height()) >= tabletShorterSide ? Pad : Phone;
}

void Device::assignIdiom(Idiom idiom)
{
    if (m_idiom == idiom)
        return;
    m_idiom = idiom;
    emit idiomChanged();
}
