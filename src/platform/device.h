#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWindow>

// The device as screens see it: phone or tablet, and the screen's height in points.
// On a desktop both follow the main window (a window whose shorter side reaches a
// tablet's width is a tablet), unless the idiom is forced with `--idiom pad|phone` or
// by a test. QML reads it as the singleton `Device`.
class Device : public QObject {
    Q_OBJECT
    Q_PROPERTY(Idiom idiom READ idiom WRITE setIdiom NOTIFY idiomChanged)
    Q_PROPERTY(bool isPad READ isPad NOTIFY idiomChanged)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY screenHeightChanged)
    Q_PROPERTY(QSize launchWindowSize READ launchWindowSize CONSTANT)
public:
    // Values as the platform numbers them: only the tablet (1) counts as a tablet.
    enum Idiom { Unspecified = -1, Phone = 0, Pad = 1 };
    Q_ENUM(Idiom)

    static constexpr int tabletShorterSide = 600;
    static constexpr QSize phoneWindowSize{390, 844};
    static constexpr QSize tabletWindowSize{820, 1180};
    // Room kept free around the launch window for a window manager's title bar and borders.
    static constexpr QSize windowFrameAllowance{16, 48};

    explicit Device(QObject* parent = nullptr);

    static Device& current();

    [[nodiscard]] Idiom idiom() const { return m_idiom; }
    [[nodiscard]] bool isPad() const { return m_idiom == Pad; }
    [[nodiscard]] qreal screenHeight() const { return m_screenHeight; }
    // The window size the app opens with: a tablet's when forced to pad, a phone's
    // otherwise, made smaller (same proportions) when the screen is too small for it.
    [[nodiscard]] QSize launchWindowSize() const;
    // The screen's area the launch window must fit in (without panels and taskbars), as
    // desktop apps size their first window. Set before the window is made.
    void fitLaunchWindowInto(QSize availableScreenSize);
    // `wanted` scaled down, proportions kept, until it and its frame fit in `available`;
    // unchanged when it fits already or nothing is known of the screen.
    static QSize fittedWindowSize(QSize wanted, QSize available);

    // Forces the idiom (tests, `--idiom`); the window size no longer changes it.
    void setIdiom(Idiom idiom);
    void setScreenHeight(qreal height);
    // Lets the window decide the idiom again.
    Q_INVOKABLE void clearForcedIdiom();

    // Reads `--idiom pad|phone` (also `--idiom=pad`). Returns false with a message for any
    // other value; the idiom is then left to the window.
    bool applyArguments(const QStringList& arguments, QString* error = nullptr);

    // Follows the window's size from now on.
    void trackWindow(QWindow* window);
    // What a window of this size in points makes of the device.
    void updateFromWindowSize(QSizeF size);

    static Idiom idiomForWindowSize(QSizeF size);

signals:
    void idiomChanged();
    void screenHeightChanged();

private:
    void assignIdiom(Idiom idiom);

    Idiom m_idiom = Phone;
    bool m_forced = false;
    qreal m_screenHeight = phoneWindowSize.height();
    QSize m_availableScreenSize;
    QPointer<QWindow> m_window;
};
