/*
 * Loads the compiled English string table from the resources and installs the app's Localization,
 * then checks two things. First, every literal key passed to qsTrId or qtTrId under the source
 * tree must have an entry in that table. Second, Localization::text must resolve keys and fill
 * placeholders as each data row expects. The table member is loaded once in initTestCase and is
 * used only by the key scan; the lookup rows go through Localization alone.
 */
#include "components/localization.h"
#include "support/testprogram.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

// The string table as the app loads it, and every key the code names.
class TestLocalization : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKeyInTheCodeHasAnEntry();
    void lookups_data();
    void lookups();

private:
    QTranslator m_table;
};

void TestLocalization::initTestCase()
{
    QVERIFY(m_table.load(QStringLiteral(":/i18n/lumivex_en.qm")));
    QVERIFY(Localization::install());
}

void TestLocalization::everyKeyInTheCodeHasAnEntry()
{
    // Literal keys of qsTrId (QML) and qtTrId (C++) anywhere under src/.
    static const QRegularExpression call(QStringLiteral("\\bq[st]TrId\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList missing;
    int found = 0;
    // The scan walks the whole source tree recursively and reads only .qml, .cpp and .h files.
    QDirIterator it(QStringLiteral(LUMIVEX_SOURCE_DIR "/src"), {"*.qml", "*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString source = QString::fromUtf8(file.readAll());
        // captured(1) is the key exactly as written between the quotes, so an escaped quote keeps
        // its backslash in the key that is looked up.
        for (const QRegularExpressionMatch& match : call.globalMatch(source)) {
            ++found;
            const QString key = match.captured(1);
            // An empty translation is taken to mean the table has no entry for that id; each miss
            // is listed with its file name.
            if (m_table.translate(nullptr, key.toUtf8().constData()).isEmpty())
                missing << QStringLiteral("%1 (%2)").arg(key, QFileInfo(path).fileName());
        }
    }
    // Without this check, a pattern that matched nothing would leave the missing list empty and
    // the test would pass.
    QVERIFY2(found > 0, "no qsTrId call found: the search itself is broken");
    QVERIFY2(missing.isEmpty(), qPrintable("no entry for: " + missing.join(", ")));
}

void TestLocalization::lookups_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("entry") << "ok" << QStringList() << "OK";
    // A key with no entry comes back unchanged and is not replaced by an empty string.
    QTest::newRow("no entry shows the key") << "Service says no" << QStringList() << "Service says no";
    QTest::newRow("empty key") << "" << QStringList() << "";
    // The "%@" placeholder sits in the table's entry, not in the key, and takes the first
    // argument.
    QTest::newRow("placeholder from the table") << "Error saving image: %@" << QStringList{"Disk full"}
                                                << "The picture could not be saved: Disk full";
    QTest::newRow("placeholder in a key without entry")
        << "Could not do it: %@" << QStringList{"Disk full"} << "Could not do it: Disk full";
    QTest::newRow("share text takes the link")
        << "share_text" << QStringList{"https://example.org/app"}
        << "Turn your photos into anime art with Lumivex: https://example.org/app";
    // With no arguments, both "%" and "%@" are left exactly as written.
    QTest::newRow("percent signs without arguments stay") << "100% %@" << QStringList() << "100% %@";
    // Numbered placeholders choose their argument by index, so "%2 then %1" with ("a", "b")
    // becomes "b then a".
    QTest::newRow("numbered placeholders") << "%2 then %1" << QStringList{"a", "b"} << "b then a";
}

void TestLocalization::lookups()
{
    QFETCH(QString, key);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(Localization::text(key, arguments), expected);
}

LUMIVEX_TEST_GUILESS_MAIN(TestLocalization)
#include "tst_localization.moc"
