// What the app shell's screens draw and how taps and swipes reach their state: the
// splash screen's routed content, the onboarding's paths and the settings list.

#include "components/color.h"
#include "creation/pushnotificationpopup.h"
#include "platform/sharesheet.h"
#include "screens/contentview.h"
#include "screens/onboardingview.h"
#include "screens/settingsview.h"
#include "screens/splashview.h"
#include "support/recordingurlopener.h"
#include "support/screenview.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextOption>

#include <algorithm>
#include <functional>

using QuickItems::tap;

namespace {

QString textOf(QQuickItem* item)
{
    // A null item gives an empty string, so a failed lookup fails the comparison that uses it
    // instead of crashing.
    return item ? item->property("text").toString() : QString();
}

// Every item below `root`, depth first, that `keep` accepts.
QList<QQuickItem*> descendants(QQuickItem* root, const std::function<bool(QQuickItem*)>& keep)
{
    // Each match is added before its own subtree is searched, so results run parent first and then
    // in child order; a null root yields an empty list.
    QList<QQuickItem*> found;
    if (!root)
        return found;
    for (QQuickItem* child : root->childItems()) {
        if (keep(child))
            found.append(child);
        found += descendants(child, keep);
    }
    return found;
}

// The texts and the system symbols an item draws, in the order of its children.
QList<QQuickItem*> textsIn(QQuickItem* root)
{
    // Matches on the QQuickText class name, so a symbol drawn as a text glyph counts too; the row
    // test relies on the title coming last.
    return descendants(root, [](QQuickItem* item) { return item->inherits("QQuickText"); });
}
QList<QQuickItem*> symbolsIn(QQuickItem* root)
{
    // Any item whose type declares a "glyph" property counts as a symbol, whatever its class.
    return descendants(root,
                       [](QQuickItem* item) { return item->metaObject()->indexOfProperty("glyph") >= 0; });
}

QFont fontOf(QQuickItem* item)
{
    // Read through the property system, so it works for any item that exposes "font".
    return item->property("font").value<QFont>();
}
QColor colorOf(QQuickItem* item)
{
    // Read through the property system; an item with no "color" property gives an invalid QColor.
    return item->property("color").value<QColor>();
}

// The animations `root` runs of its own (the splash screen's fades), as they are now.
QList<QObject*> runningAnimations(QObject* root)
{
    // Only direct children of root are looked at, and only those running right now; animations
    // inside Behaviors on nested items are not seen here.
    QList<QObject*> running;
    for (QObject* child : root->children()) {
        if (child->inherits("QQuickPropertyAnimation") && child->property("running").toBool())
            running.append(child);
    }
    return running;
}

// An ease-out starts fast and ends slowly; an ease-in-out starts and ends slowly.
bool easesOut(const QEasingCurve& curve)
{
    // A linear curve gives 0.1 at 10% progress and fails. An OutQuad curve gives 0.19 at 0.1 and
    // 0.99 at 0.9, so it passes.
    return curve.valueForProgress(0.1) > 0.15 && curve.valueForProgress(0.9) > 0.95;
}
bool easesInAndOut(const QEasingCurve& curve)
{
    // InOutQuad gives 0.02 at 0.1, 0.98 at 0.9 and exactly 0.5 at the midpoint, so it passes; an
    // ease-out fails the first check.
    return curve.valueForProgress(0.1) < 0.05 && curve.valueForProgress(0.9) > 0.95 &&
           qAbs(curve.valueForProgress(0.5) - 0.5) < 0.01;
}

// A horizontal drag across most of `item`, as a finger swiping to the next (-1) or the
// previous (+1) page.
void swipe(QQuickWindow* window, QQuickItem* item, int direction)
{
    // The drag is centred on the item, a third of the way down, clear of the button at the bottom.
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 3});
    const qreal distance = item->width() * 0.6 * direction;
    // The start lies half the distance back from the centre. For a 390-wide item and direction -1,
    // the distance is -234 and the drag runs from x 312 to 78.
    QPoint point = (centre - QPointF(distance / 2, 0)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    // Ten moves, each with a 10 ms delay, give the pager a drag with speed rather than one jump it
    // might read as a tap.
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(window, point + QPoint(static_cast<int>(distance * step / 10), 0), 10);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, point + QPoint(static_cast<int>(distance), 0), 10);
}

// Splash services whose fetches wait in `fetches` and whose maintenance flag is read from
// `maintenance` when a decision asks; the onboarding is never complete.
SplashServices waitingSplashServices(QList<std::function<void(bool)>>& fetches, const bool& maintenance)
{
    // The services hold references to `fetches` and `maintenance`, so both must outlive the
    // SplashView built from them.
    SplashServices services;
    // Each fetch only stores its completion; nothing proceeds until a test calls it, which lets
    // tests inspect the state while the fetch is pending.
    services.fetchConfig = [&fetches](std::function<void(bool)> completion) {
        fetches.append(std::move(completion));
    };
    // The flag is read through the reference at each decision, so a test can change `maintenance`
    // after construction and see it at the next fetch.
    services.remoteFlag = [&maintenance](const QString&) { return maintenance; };
    // The tracking request is answered at once with the same fixed status every time.
    services.requestTrackingAuthorization = [](std::function<void(int)> handler) { handler(3); };
    services.setBadgeNumber = [](int) {};
    services.isOnboardingComplete = [] { return false; };
    services.records = ScreenRecords::live();
    return services;
}

} // namespace

class TestShellScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingUrlOpener> m_opener;

private slots:
    // Configuration and the screen loader are set up once for the whole class; every test shares
    // them.
    void initTestCase()
    {
        TestConfig::install();
        ScreenView::prepare();
    }
    void init()
    {
        // Defaults and keychain are scoped per test, so stored flags such as
        // "isOnboardingComplete" and launch counts start fresh.
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_keychain = std::make_unique<ScopedKeychain>();
        m_analytics = RecordingAnalytics::install();
        // Unlike the settings tests, no onOpen hook is set here, so opened links appear in the
        // analytics record only in tests that set one.
        m_opener = RecordingUrlOpener::install();
    }
    void cleanup()
    {
        // Teardown undoes init in reverse order.
        RecordingUrlOpener::uninstall();
        RecordingAnalytics::uninstall();
        m_keychain.reset();
        m_defaults.reset();
    }

    void onboardingPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("next, then get started") << "buttons";
        QTest::newRow("swipe, then get started") << "swipe";
        QTest::newRow("swipe there and back, then the buttons") << "swipe back";
    }
    // Whichever way the user moves to the second page, the pager and the state must agree, and
    // only the last tap completes the onboarding.
    void onboardingPaths()
    {
        QFETCH(QString, path);
        OnboardingView state;
        // The QML screen is handed the C++ state as "view"; the state is declared first, so it
        // outlives the screen.
        ScreenView screen("OnboardingView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickItem* pager = screen.find("onboardingPager");
        QVERIFY(screen.find("pageDots"));
        QCOMPARE(textOf(QuickItems::find(screen.find("firstPage"), "pageButtonLabel")),
                 QStringLiteral("Next"));

        if (path == "buttons") {
            QVERIFY(tap(QuickItems::find(screen.find("firstPage"), "pageButton")));
            // A tap changes the state right away, so no wait is needed; a swipe goes through the
            // pager's motion, hence QTRY.
            QCOMPARE(state.currentTab(), 1);
        } else {
            swipe(&screen.window(), pager, -1);
            QTRY_COMPARE(state.currentTab(), 1);
            if (path == "swipe back") {
                // Waiting until the second page sits at x 0 and the pager's content has stopped
                // means the drag back starts from rest and is not absorbed by the first flick.
                QTRY_VERIFY(screen.find("secondPage") &&
                            qAbs(screen.find("secondPage")->mapToScene({0, 0}).x()) < 1);
                QTRY_VERIFY(
                    !pager->property("contentItem").value<QQuickItem*>()->property("moving").toBool());
                swipe(&screen.window(), pager, +1);
                QTRY_COMPARE(state.currentTab(), 0);
                QTRY_VERIFY(qAbs(screen.find("firstPage")->mapToScene({0, 0}).x()) < 1);
                QTRY_VERIFY(
                    !pager->property("contentItem").value<QQuickItem*>()->property("moving").toBool());
                // Back on the first page the label reads "Next" again, and its button still
                // advances the state.
                QCOMPARE(textOf(QuickItems::find(screen.find("firstPage"), "pageButtonLabel")),
                         QStringLiteral("Next"));
                QVERIFY(tap(QuickItems::find(screen.find("firstPage"), "pageButton")));
                QCOMPARE(state.currentTab(), 1);
            }
        }
        // The pager follows the state, and both pages now read "Get started": the label
        // comes from the selection, not from the page's place.
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);
        QQuickItem* secondPage = screen.find("secondPage");
        QTRY_VERIFY(secondPage && qAbs(secondPage->mapToScene({0, 0}).x()) < 1);
        QCOMPARE(textOf(QuickItems::find(secondPage, "pageButtonLabel")), QStringLiteral("Get started"));
        // Reaching the second page does not complete the onboarding, either in the state or in
        // stored defaults.
        QVERIFY(!state.onboardingCompleted());
        QVERIFY(!m_defaults->defaults().boolean("isOnboardingComplete"));

        // Only this tap sets both the state and the stored flag.
        QVERIFY(tap(QuickItems::find(secondPage, "pageButton")));
        QVERIFY(state.onboardingCompleted());
        QVERIFY(m_defaults->defaults().boolean("isOnboardingComplete"));
        // The main frame replaces the pages in place.
        QTRY_VERIFY(screen.find("contentView"));
        QVERIFY(!screen.find("onboardingPager"));
    }

    // At 390 by 560 the page is shorter than the picture plus the title and button, yet the
    // picture keeps its 500 points instead of shrinking.
    void aShortWindowKeepsThePictureHigh()
    {
        OnboardingView state;
        ScreenView screen("OnboardingView", {{"view", QVariant::fromValue<QObject*>(&state)}},
                          QSize(390, 560));
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickItem* page = screen.find("firstPage");
        QQuickItem* image = QuickItems::find(page, "pageImage");
        QCOMPARE(image->height(), 500.0);
        // The stack, centred, runs over both edges by the same amount.
        const qreal above = -image->mapToItem(page, {0, 0}).y();
        QQuickItem* button = QuickItems::find(page, "pageButton");
        // `below` is the button's bottom plus its 50-point margin, minus the page height: how far
        // the stack runs past the bottom.
        const qreal below = button->mapToItem(page, {0, button->height()}).y() + 50 - page->height();
        QVERIFY(above > 0);
        QVERIFY(qAbs(above - below) < 1);
    }

    // The notice: the wrench in black, 80 points square with 20 below it; the title (title
    // font, bold) with 10 below and the message (body) with the default padding around it,
    // both brown and centred, 20 + 16 points in from each side; the group stacked with the
    // default spacing in the middle of the window.
    void theMaintenanceNoticeAsDrawn()
    {
        // The screen uses its default window; the 195 centre and 390 widths below show it is 390
        // wide and, from the middle check, 844 high.
        ScreenView screen("MaintenanceView", {});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        const QList<QQuickItem*> symbols = symbolsIn(screen.root());
        QCOMPARE(symbols.size(), 1);
        QQuickItem* symbol = symbols.first();
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("wrench.and.screwdriver.fill"));
        QCOMPARE(symbol->size(), QSizeF(80, 80));
        QCOMPARE(colorOf(symbol), QColor(Qt::black));
        // The symbol's centre at x 195 puts it in the middle of the 390-wide window.
        QCOMPARE(symbol->mapToScene({40, 40}).x(), 195.0);

        struct Text {
            QQuickItem* item;
            const char* key;
            int size;
            int weight;
            qreal above;
            qreal below;
        };
        QQuickItem* title = screen.find("maintenanceTitle");
        QQuickItem* message = screen.find("maintenanceMessage");
        QVERIFY(title && message);
        // Title and message share the checks below; only size, weight and padding differ between
        // them.
        for (const Text& text : {Text{title, "maintenance_view_title", 28, QFont::Bold, 0, 10},
                                 Text{message, "maintenance_view_message", 17, QFont::Normal, 16, 16}}) {
            QCOMPARE(text.item->property("text").toString(), qtTrId(text.key));
            // The text must differ from its key, so a missing table entry, which would show the
            // key, fails.
            QVERIFY(text.item->property("text").toString() != QLatin1String(text.key));
            QCOMPARE(fontOf(text.item).pixelSize(), text.size);
            QCOMPARE(fontOf(text.item).weight(), text.weight);
            QCOMPARE(colorOf(text.item), Color::paletteBrown());
            QCOMPARE(text.item->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
            QVERIFY(text.item->property("wrapMode").toInt() != int(QTextOption::NoWrap));
            QCOMPARE(text.item->property("topPadding").toReal(), text.above);
            QCOMPARE(text.item->property("bottomPadding").toReal(), text.below);
            // 36 is 20 of margin plus 16 of default padding; the width is what remains of 390
            // after both sides, 318.
            QCOMPARE(text.item->mapToScene({0, 0}).x(), 36.0);
            QCOMPARE(text.item->width(), 390.0 - 2 * 36);
        }
        // The symbol's 20 points below it plus 8 of stack spacing separate its bottom from the
        // title's top.
        QCOMPARE(title->mapToScene({0, 0}).y(), symbol->mapToScene({0, 80}).y() + 20 + 8);
        QCOMPARE(message->mapToScene({0, 0}).y(), title->mapToScene({0, title->height()}).y() + 8);
        const qreal top = symbol->mapToScene({0, 0}).y();
        const qreal bottom = message->mapToScene({0, message->height()}).y();
        // The group's midpoint, from the symbol's top to the message's bottom, must lie within a
        // point of 422, half the 844-point window.
        QVERIFY2(qAbs((top + bottom) / 2 - 844 / 2.0) <= 1, qPrintable(QString::number((top + bottom) / 2)));
    }

    // Each page: its picture 500 points high with corners of 12, its title (title font,
    // bold) 20 points above the button, and the black button with white bold text, corners
    // of 16, the default padding, 20 in from each side and 50 above the bottom.
    void theOnboardingPagesAsDrawn_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("imageName");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("buttonKey");
        QTest::newRow("first") << 0 << "firstPage"
                               << "first_onboarding"
                               << "first_onboarding_description"
                               << "next";
        QTest::newRow("second") << 1 << "secondPage"
                                << "second_onboarding"
                                << "second_onboarding_description"
                                << "get_started";
    }
    // Each row picks a page, checks its picture, its title and its button as the comment above
    // lists them.
    void theOnboardingPagesAsDrawn()
    {
        QFETCH(int, tab);
        QFETCH(QString, page);
        QFETCH(QString, imageName);
        QFETCH(QString, titleKey);
        QFETCH(QString, buttonKey);
        OnboardingView state;
        ScreenView screen("OnboardingView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        // Setting the tab on the state must move the pager; the page is only measured once it
        // rests at x 0.
        state.setCurrentTab(tab);
        QQuickItem* pageItem = nullptr;
        QTRY_VERIFY((pageItem = screen.find(page)) && qAbs(pageItem->mapToScene({0, 0}).x()) < 1);
        QVERIFY(screen.find("pageDots"));

        QQuickItem* image = QuickItems::find(pageItem, "pageImage");
        QCOMPARE(image->height(), 500.0);
        QCOMPARE(image->width(), pageItem->width());
        QCOMPARE(image->property("cornerRadius").toReal(), 12.0);
        QVERIFY(image->property("source").toUrl().toString().contains(imageName));

        QQuickItem* title = QuickItems::find(pageItem, "pageTitle");
        QCOMPARE(title->property("text").toString(), qtTrId(qPrintable(titleKey)));
        QVERIFY(title->property("text").toString() != titleKey);
        QCOMPARE(fontOf(title).pixelSize(), 28);
        QCOMPARE(fontOf(title).weight(), QFont::Bold);
        QCOMPARE(title->property("bottomPadding").toReal(), 20.0);
        QCOMPARE(title->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        QCOMPARE(colorOf(title), QColor(Qt::black));
        // The title begins at or below the bottom of the 500-point picture.
        QVERIFY(title->mapToItem(pageItem, {0, 0}).y() >= image->mapToItem(pageItem, {0, 500}).y());

        QQuickItem* button = QuickItems::find(pageItem, "pageButton");
        QQuickItem* label = QuickItems::find(pageItem, "pageButtonLabel");
        QCOMPARE(label->property("text").toString(), qtTrId(qPrintable(buttonKey)));
        QCOMPARE(colorOf(label), QColor(Qt::white));
        QCOMPARE(fontOf(label).weight(), QFont::Bold);
        QCOMPARE(colorOf(button), QColor(Qt::black));
        QCOMPARE(button->property("radius").toReal(), 16.0);
        // The button's height is its label's natural height plus 16 of padding above and below.
        QCOMPARE(button->height(), label->implicitHeight() + 2 * 16);
        const QRectF frame(button->mapToItem(pageItem, {0, 0}), button->size());
        QCOMPARE(frame.left(), 20.0);
        QCOMPARE(frame.right(), pageItem->width() - 20);
        QCOMPARE(frame.bottom(), pageItem->height() - 50);
        // The title's bottom plus 8 of stack spacing meets the button's top, so the title's 20
        // points of padding sit inside its own height.
        QCOMPARE(title->mapToItem(pageItem, {0, title->height()}).y() + 8, frame.top());
    }

    // The main frame's header starts at the top of the frame; the title and the gear
    // carry their faint shadows (black at 0.05, one point down).
    void theMainFrameHeader()
    {
        // The state is declared before the screen so it outlives the QML that binds to it.
        ContentView state;
        ScreenView screen("ContentView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickItem* header = screen.find("header");
        QVERIFY(header);
        QCOMPARE(header->mapToScene({0, 0}).y(), 0.0);

        QQuickItem* title = screen.find("appTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), qtTrId("app_name_short"));
        QVERIFY(title->property("text").toString() != QLatin1String("app_name_short"));
        QCOMPARE(fontOf(title).pixelSize(), 17);
        QCOMPARE(fontOf(title).weight(), QFont::Bold);
        // The title's colour is checked as a fixed RGB value, not taken from the palette.
        QCOMPARE(colorOf(title), QColor(80, 60, 50));
        QCOMPARE(title->mapToScene({0, 0}).x(), 16.0);
        QCOMPARE(title->property("style").toInt(), 2); // Text.Raised: a copy one point below
        const QColor titleShadow = title->property("styleColor").value<QColor>();
        QCOMPARE(titleShadow.rgb(), QColor(Qt::black).rgb());
        // Alpha is compared as a rounded percentage, so the small errors of storing alpha in 8
        // bits do not fail the check.
        QCOMPARE(qRound(titleShadow.alphaF() * 100), 5);

        // The gear: "gearshape.fill", 16 points, grey, in a white circle at 0.7 with 10
        // points around it, the default padding in from the trailing edge.
        QQuickItem* gear = screen.find("settingsButton");
        // 36 is the 16-point symbol plus 10 points on each side; a radius of 18 makes the square a
        // circle.
        QCOMPARE(gear->size(), QSizeF(36, 36));
        QCOMPARE(gear->property("radius").toReal(), 18.0);
        const QColor disc = colorOf(gear);
        QCOMPARE(disc.rgb(), QColor(Qt::white).rgb());
        QCOMPARE(qRound(disc.alphaF() * 100), 70);
        // The right edge at 374 leaves 16 points of default padding from the 390-point window's
        // edge.
        QCOMPARE(gear->mapToScene({36, 0}).x(), 390.0 - 16);
        const QList<QQuickItem*> symbols = symbolsIn(gear);
        QCOMPARE(symbols.size(), 1);
        QCOMPARE(symbols.first()->property("name").toString(), QStringLiteral("gearshape.fill"));
        QCOMPARE(symbols.first()->size(), QSizeF(16, 16));
        QCOMPARE(colorOf(symbols.first()), QColor(90, 90, 90));
        // The symbol's centre (8, 8) falls on the circle's centre (18, 18).
        QCOMPARE(symbols.first()->mapToItem(gear, {8, 8}), QPointF(18, 18));
        // The backdrop starts apricot in the top-leading corner.
        const QColor corner = screen.window().grabWindow().pixelColor(0, 0);
        const QColor apricot = Color::paletteApricot();
        QVERIFY2(qAbs(corner.red() - apricot.red()) <= 2 && qAbs(corner.green() - apricot.green()) <= 2 &&
                     qAbs(corner.blue() - apricot.blue()) <= 2,
                 qPrintable(corner.name()));

        QQuickItem* gearShadow = QuickItems::find(gear, "settingsButtonShadow");
        QVERIFY(gearShadow);
        const QColor shadow = gearShadow->property("color").value<QColor>();
        QCOMPARE(shadow.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(qRound(shadow.alphaF() * 100), 5);
        QCOMPARE(gearShadow->property("blurRadius").toReal(), 2.0);
        // The shadow item is offset one point down and matches the gear's size.
        QCOMPARE(gearShadow->mapToItem(gear, {0, 0}), QPointF(0, 1));
        QCOMPARE(gearShadow->size(), gear->size());
    }

    // The screens draw with the app's own colours and the controls' fixed light style,
    // never with the desktop's: under a dark palette they look exactly as under a light one.
    void screensLookTheSameUnderADarkDesktop_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("onboarding") << "OnboardingView";
        QTest::newRow("settings") << "SettingsView";
        QTest::newRow("main frame") << "ContentView";
        QTest::newRow("notification prompt") << "PushNotificationPopup";
    }
    void screensLookTheSameUnderADarkDesktop()
    {
        QFETCH(QString, type);
        // Each call builds a fresh state and screen, so both images start from the same state and
        // differ only by the palette in force.
        auto draw = [&type]() -> QImage {
            std::unique_ptr<QObject> state;
            if (type == QLatin1String("OnboardingView"))
                state = std::make_unique<OnboardingView>();
            else if (type == QLatin1String("SettingsView"))
                state = std::make_unique<SettingsView>();
            else if (type == QLatin1String("PushNotificationPopup"))
                state = std::make_unique<PushNotificationPopup>(PushNotificationPopupServices::live());
            else
                state = std::make_unique<ContentView>();
            ScreenView screen(type, {{"view", QVariant::fromValue(state.get())}});
            // A screen that fails to load gives a null image: the first draw fails the QVERIFY, a
            // later one fails the comparison.
            if (!screen.isReady())
                return {};
            QTest::qWait(200); // let the first frames settle
            return screen.window().grabWindow();
        };
        const QPalette light = QGuiApplication::palette();
        const QImage asDrawn = draw();
        QVERIFY(!asDrawn.isNull());

        QGuiApplication::setPalette(darkDesktopPalette());
        const QImage underDark = draw();
        // The light palette is put back before the comparison, so a failure does not leave later
        // tests under the dark one.
        QGuiApplication::setPalette(light);
        QCOMPARE(underDark, asDrawn);
    }

    void settingsListAsDrawn()
    {
        SettingsView state;
        ScreenView screen("SettingsView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));

        const QList<QQuickItem*> headers = QuickItems::findAll(screen.root(), "sectionHeader");
        QStringList headerTexts;
        for (QQuickItem* header : headers)
            headerTexts << textOf(header);
        // The headers show translated titles, while sectionList holds their keys.
        QCOMPARE(headerTexts, (QStringList{"Support", "Our other apps", "Legal"}));
        // Headers in order down the screen.
        QVERIFY(headers[0]->mapToScene({0, 0}).y() < headers[1]->mapToScene({0, 0}).y());
        QVERIFY(headers[1]->mapToScene({0, 0}).y() < headers[2]->mapToScene({0, 0}).y());

        // Row object names are "row_" plus the action name that perform takes.
        const QStringList support{"row_shareApp", "row_rateApp", "row_composeSupportMail"};
        const QStringList legal{"row_openPrivacyPolicy", "row_openTerms"};
        for (const QString& row : support)
            QVERIFY2(QuickItems::find(screen.find("section_support"), row), qPrintable(row));
        for (const QString& row : legal)
            QVERIFY2(QuickItems::find(screen.find("section_legal"), row), qPrintable(row));
        QQuickItem* otherApps = screen.find("section_other_apps");
        // One row per app record, named by index; the check after the loop makes sure there is no
        // row beyond the last record.
        for (int i = 0; i < state.myApps().size(); ++i) {
            QQuickItem* row = QuickItems::find(otherApps, QStringLiteral("appRow_%1").arg(i));
            QVERIFY(row);
            QCOMPARE(textOf(QuickItems::find(row, "appName")), state.myApps().at(i).name);
            QCOMPARE(textOf(QuickItems::find(row, "appDescription")), state.myApps().at(i).description);
        }
        QVERIFY(!QuickItems::find(otherApps, QStringLiteral("appRow_%1").arg(state.myApps().size())));

        // Taps reach the actions: rate logs, then opens the review link; another app
        // opens its own link.
        QVERIFY(tap(screen.find("row_rateApp")));
        // With no onOpen hook, the record holds only the event; the opened link is checked by its
        // scheme instead.
        QCOMPARE(m_analytics->names(), QStringList{"rate_app_click"});
        QCOMPARE(m_opener->opened.value(0).scheme(), QStringLiteral("itms-apps"));
        QVERIFY(tap(QuickItems::find(otherApps, "appRow_2")));
        // The app row's link is the second URL opened, after the review link, and its event is the
        // last one logged.
        QCOMPARE(m_opener->opened.value(1).toString(), state.myApps().at(2).url);
        QCOMPARE(m_analytics->names().last(), state.myApps().at(2).eventName + "_app_click");
    }

    // Each action row as drawn, in its section's order: the title looked up from its key in
    // the primary colour, the symbol in the accent colour in a 40-point box, and what a tap
    // on it does (the event logged, then the kind of link opened).
    void settingsRowsAsDrawn_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QStringList>("taps");
        QTest::newRow("support") << "section_support" << QStringList{"share", "rate", "email_support"}
                                 << QStringList{"square.and.arrow.up.fill", "star.fill", "envelope.fill"}
                                 << QStringList{"share_app_click", "rate_app_click, opened itms-apps",
                                                "opened mailto"};
        QTest::newRow("legal") << "section_legal" << QStringList{"privacy_policy", "terms_and_conditions"}
                               << QStringList{"lock.fill", "doc.plaintext.fill"}
                               << QStringList{"privacy_policy_click, opened https privacy_policy",
                                              "terms_conditions_click, opened https terms_and_conditions"};
    }
    void settingsRowsAsDrawn()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, symbols);
        QFETCH(QStringList, taps);
        // The hook writes the scheme alone, or for https the scheme and the URL's file name, so
        // each expected tap string names the kind of link and not its full address.
        m_opener->onOpen = [this](const QUrl& url) {
            m_analytics->logEvent(
                "opened " + url.scheme() +
                (url.scheme() == QLatin1String("https") ? " " + url.fileName() : QString()));
        };
        SettingsView state;
        ScreenView screen("SettingsView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));

        // Rows are collected in tree order, then sorted by their top edge so they follow the order
        // on screen.
        QList<QQuickItem*> rows = descendants(screen.find(section), [](QQuickItem* item) {
            return item->objectName().startsWith(QLatin1String("row_"));
        });
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QCOMPARE(rows.size(), titles.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QList<QQuickItem*> texts = textsIn(rows[i]);
            const QList<QQuickItem*> icons = symbolsIn(rows[i]);
            QCOMPARE(icons.size(), 1);
            // The title is the last text in the row; a glyph drawn as text comes before it.
            QQuickItem* title = texts.last(); // after the symbol's own glyph
            QCOMPARE(title->property("text").toString(), qtTrId(qPrintable(titles[i])));
            QVERIFY(title->property("text").toString() != titles[i]);
            QCOMPARE(colorOf(title), QColor(Qt::black));
            QCOMPARE(fontOf(title).pixelSize(), 17);
            QCOMPARE(icons.first()->property("name").toString(), symbols[i]);
            QCOMPARE(colorOf(icons.first()), Color::paletteAccent());
            // The symbol's parent is the 40-point box it sits in.
            QCOMPARE(icons.first()->parentItem()->size(), QSizeF(40, 40));
            QVERIFY(icons.first()->mapToScene({0, 0}).x() < title->mapToScene({0, 0}).x());

            m_analytics->clear();
            QVERIFY(tap(rows[i]));
            // The support mail opens once the keychain's worker has given the identifier.
            QTRY_COMPARE(m_analytics->names().join(", "), taps[i]);
        }
        // The share row may have presented the shared sheet; it is dismissed so later tests start
        // without it.
        ShareSheet::shared().dismiss();
    }

    void otherAppTextsAreNotLookedUp()
    {
        // "share" is also a key of the string table; an app row still shows it as it is.
        ScreenView screen("AppRowView",
                          {{"name", "share"}, {"description", "rate"}, {"iconName", "avatarly"}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        // Even a name that is also a string-table key is shown as written, not translated.
        QCOMPARE(textOf(screen.find("appName")), QStringLiteral("share"));
        QCOMPARE(textOf(screen.find("appDescription")), QStringLiteral("rate"));
    }

    void splashRouteChanges_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("fades");
        // With the flag off, the route fades over to the onboarding; with it on, the maintenance
        // notice replaces the logo at once.
        QTest::newRow("flag off: the app fades in") << false << "onboardingView" << true;
        QTest::newRow("flag on: the notice at once") << true << "maintenanceView" << false;
    }
    void splashRouteChanges()
    {
        QFETCH(bool, maintenance);
        QFETCH(QString, screen);
        QFETCH(bool, fades);
        QList<std::function<void(bool)>> fetches;
        ConsoleCapture console;
        // The splash state is built over services that hold each fetch until the test ends it.
        SplashView state(waitingSplashServices(fetches, maintenance));
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(view.isReady(), qPrintable(view.errors()));

        // The appearance starts the one fetch; the logo stays until it ends.
        QTRY_COMPARE(fetches.size(), 1);
        QVERIFY(view.find("logoView"));
        QPointer<QQuickItem> icon = view.find("splashIcon");
        // The icon starts scaled to 1.1.
        QCOMPARE(icon->scale(), 1.1);
        QTest::qWait(50);
        QVERIFY(view.find("logoView"));
        QVERIFY(runningAnimations(view.root()).isEmpty());

        // Completing the fetch with true is what lets the splash choose its route.
        fetches.first()(true);
        if (fades) {
            // One second of ease-out brings the app in and takes the logo out, both at once;
            // the logo shrinks from 1.1 to 1 over the same second, easing in and out.
            QPointer<QQuickItem> logo = view.find("logoView");
            QVERIFY(logo);
            const QList<QObject*> animations = runningAnimations(view.root());
            QCOMPARE(animations.size(), 2);
            QStringList fades;
            for (QObject* animation : animations) {
                auto* target = animation->property("target").value<QQuickItem*>();
                QVERIFY(target);
                fades << target->objectName() + " to " + animation->property("to").toString();
                QCOMPARE(animation->property("property").toString(), QStringLiteral("opacity"));
                QCOMPARE(animation->property("duration").toInt(), 1000);
                QVERIFY(easesOut(animation->property("easing").value<QEasingCurve>()));
            }
            // Sorted so the check does not depend on the order of the animations among root's
            // children.
            fades.sort();
            QCOMPARE(fades, (QStringList{"logoView to 0", screen + " to 1"}));

            QObject* behaviour = nullptr;
            // The shrink is driven by a Behavior on the icon; the last Behavior found among its
            // children is the one checked.
            for (QObject* child : icon->children()) {
                if (child->inherits("QQuickBehavior"))
                    behaviour = child;
            }
            QVERIFY(behaviour);
            QObject* shrink = behaviour->property("animation").value<QObject*>();
            QVERIFY(shrink);
            QCOMPARE(shrink->property("duration").toInt(), 1000);
            QVERIFY(easesInAndOut(shrink->property("easing").value<QEasingCurve>()));
            // A scale strictly between 1 and 1.1 shows the shrink is under way, not jumped to its
            // end.
            QTRY_VERIFY(icon && icon->scale() < 1.1 && icon->scale() > 1.0);

            QTRY_VERIFY(view.find(screen));
            // The new screen is in place but still fading, its opacity below 1.
            QVERIFY(view.find(screen)->opacity() < 1);
        } else {
            QVERIFY(!view.find("logoView"));
            QVERIFY(view.find(screen));
            QCOMPARE(view.find(screen)->opacity(), 1.0);
            QVERIFY(runningAnimations(view.root()).isEmpty());
        }
        // Both routes end with the logo gone and the screen fully opaque within five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!view.find("logoView"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(view.find(screen)->opacity(), 1.0, 5000);
    }

    // The splash screen appears (the first fetch, the tracking request, the launch count)
    // with the first frame that puts the logo on screen, not while the window is built,
    // and only once however many frames follow.
    void splashAppearsWithItsFirstFrame()
    {
        QList<std::function<void(bool)>> fetches;
        ConsoleCapture console;
        SplashView state(waitingSplashServices(fetches, false));
        const qint64 opens = UserDefaults::standard().integer(QStringLiteral("appOpenCount"));
        // Shown::Later builds the window without showing it, so no frame is drawn yet.
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}}, {390, 844},
                        ScreenView::Shown::Later);
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        QVERIFY(view.find("logoView"));
        // After 100 ms with no frame, there is no fetch, no tracking log line and no new launch
        // count.
        QTest::qWait(100);
        QCOMPARE(fetches.size(), 0);
        QCOMPARE(console.lines().count("ATTStatus: authorized"), 0);
        QCOMPARE(UserDefaults::standard().integer(QStringLiteral("appOpenCount")), opens);

        // Frames are counted from the swap signal so the test can show that appearing followed a
        // drawn frame.
        QSignalSpy frames(&view.window(), &QQuickWindow::frameSwapped);
        view.show();
        QTRY_COMPARE(fetches.size(), 1);
        QVERIFY(frames.count() > 0);
        QCOMPARE(console.lines().count("ATTStatus: authorized"), 1);
        QCOMPARE(UserDefaults::standard().integer(QStringLiteral("appOpenCount")), opens + 1);

        const qsizetype framesSoFar = frames.count();
        // Forcing another frame and waiting 50 ms must not start a second fetch or count a second
        // launch.
        view.window().update();
        QTRY_VERIFY(frames.count() > framesSoFar);
        QTest::qWait(50);
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(UserDefaults::standard().integer(QStringLiteral("appOpenCount")), opens + 1);
    }

    // The logo: the picture in a 200-point square with corners of 12, and the app's name
    // under it in the large title, semibold, 8 points below and 30 in from each side.
    void theSplashLogoAsDrawn()
    {
        QList<std::function<void(bool)>> fetches;
        const bool maintenance = false;
        ConsoleCapture console;
        // The fetch is never completed, so the logo stays on screen for the measurements.
        SplashView state(waitingSplashServices(fetches, maintenance));
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        QQuickItem* icon = view.find("splashIcon");
        QCOMPARE(icon->size(), QSizeF(200, 200));
        QCOMPARE(icon->property("cornerRadius").toReal(), 12.0);
        QVERIFY(icon->property("source").toUrl().toString().contains("splash_icon"));
        // The icon's centre at x 195 puts it in the middle of the 390-wide window.
        QCOMPARE(icon->mapToScene({100, 100}).x(), 195.0);

        const QList<QQuickItem*> texts = textsIn(view.find("logoView"));
        QCOMPARE(texts.size(), 1);
        QQuickItem* title = texts.first();
        QCOMPARE(title->property("text").toString(), qtTrId("app_name"));
        QVERIFY(title->property("text").toString() != QLatin1String("app_name"));
        QCOMPARE(fontOf(title).pixelSize(), 34);
        QCOMPARE(fontOf(title).weight(), QFont::DemiBold);
        QCOMPARE(title->property("topPadding").toReal(), 8.0);
        QCOMPARE(title->property("leftPadding").toReal(), 30.0);
        QCOMPARE(title->property("rightPadding").toReal(), 30.0);
        QCOMPARE(title->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        // The title spans the full 390-point width; its 30-point side paddings keep the text in
        // from the edges.
        QCOMPARE(title->width(), 390.0);
        // Laid out unscaled: the name under the picture, the two in the middle of the window.
        QCOMPARE(title->parentItem(), icon->parentItem());
        QVERIFY(title->y() >= icon->y() + icon->height());
        // The top is taken from the icon's unscaled y in its parent, so the icon's 1.1 scale does
        // not enter the centring check.
        const qreal top = icon->parentItem()->mapToScene({0, icon->y()}).y();
        const qreal bottom = title->mapToScene({0, title->height()}).y();
        QVERIFY(qAbs((top + bottom) / 2 - 844 / 2.0) <= 1);
    }

    void maintenanceAtAReturnNeverShowsTheLogo()
    {
        // Read by reference through the services, so changing it later changes the next route
        // decision.
        bool maintenance = false;
        QList<std::function<void(bool)>> fetches;
        ConsoleCapture console;
        SplashView state(waitingSplashServices(fetches, maintenance));
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        // The first fetch completes with the flag off, so the logo leaves and the onboarding
        // shows.
        fetches.first()(true);
        QTRY_VERIFY_WITH_TIMEOUT(!view.find("logoView"), 5000);

        // The onboarding goes at once and the notice fades in over it; no logo between.
        maintenance = true;
        // Returning to the foreground starts a new fetch; fetches.last() is that one.
        state.onWillEnterForeground();
        fetches.last()(true);
        // Right after completion the onboarding is removed in the same call, and no logo comes
        // back in between.
        QVERIFY(!view.find("onboardingView"));
        QVERIFY(!view.find("logoView"));
        QTRY_VERIFY(view.find("maintenanceView"));
        QVERIFY(!view.find("logoView"));
        // The notice is present but still fading in.
        QVERIFY(view.find("maintenanceView")->opacity() < 1);
        QTRY_COMPARE_WITH_TIMEOUT(view.find("maintenanceView")->opacity(), 1.0, 5000);

        // And back: the notice goes at once, the onboarding fades in.
        maintenance = false;
        // The same return with the flag off again swaps the notice for the onboarding the same
        // way, again with no logo.
        state.onWillEnterForeground();
        fetches.last()(true);
        QVERIFY(!view.find("maintenanceView"));
        QVERIFY(!view.find("logoView"));
        QTRY_VERIFY(view.find("onboardingView"));
        QVERIFY(!view.find("logoView"));
        QTRY_COMPARE_WITH_TIMEOUT(view.find("onboardingView")->opacity(), 1.0, 5000);
    }
};

LUMIVEX_TEST_MAIN(TestShellScreens)
#include "tst_shellscreens.moc"
