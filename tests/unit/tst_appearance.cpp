// The light appearance the app forces on every view: whatever the desktop's palette, the
// application's is light, and every colour in it is the app's own, so none is filled in
// from a dark theme.

#include "platform/appearance.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QMetaEnum>
#include <QPalette>
#include <QTest>

namespace {

QString roleName(int role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(role));
}

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QGuiApplication::setPalette(darkDesktopPalette());
        Appearance::applyLight();
    }

    void theLightColours_data()
    {
        QTest::addColumn<int>("group");
        QTest::newRow("active") << int(QPalette::Active);
        QTest::newRow("inactive") << int(QPalette::Inactive);
    }
    void theLightColours()
    {
        QFETCH(int, group);
        const QPalette palette = QGuiApplication::palette();
        const auto g = QPalette::ColorGroup(group);
        QCOMPARE(palette.color(g, QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(palette.color(g, QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(palette.color(g, QPalette::Button), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(palette.color(g, QPalette::WindowText), QColor(0x00, 0x00, 0x00));
        QCOMPARE(palette.color(g, QPalette::Text), QColor(0x00, 0x00, 0x00));
        QCOMPARE(palette.color(g, QPalette::ButtonText), QColor(0x00, 0x00, 0x00));
        QCOMPARE(palette.color(g, QPalette::Highlight), QColor(0x00, 0x7A, 0xFF));
        QCOMPARE(palette.color(g, QPalette::PlaceholderText), QColor(0x8E, 0x8E, 0x93));
    }

    // Every role of every group is set by the app: none is left for the desktop's theme
    // to fill in, and none is dark.
    void noColourComesFromTheDesktop_data()
    {
        QTest::addColumn<int>("group");
        QTest::newRow("active") << int(QPalette::Active);
        QTest::newRow("inactive") << int(QPalette::Inactive);
        QTest::newRow("disabled") << int(QPalette::Disabled);
    }
    void noColourComesFromTheDesktop()
    {
        QFETCH(int, group);
        const QPalette palette = QGuiApplication::palette();
        const auto g = QPalette::ColorGroup(group);
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role == QPalette::NoRole)
                continue;
            const auto r = QPalette::ColorRole(role);
            QVERIFY2(palette.isBrushSet(g, r), qPrintable(roleName(role)));
            QVERIFY2(palette.color(g, r).rgba() != darkDesktopFill, qPrintable(roleName(role)));
        }
    }
};

LUMIVEX_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
