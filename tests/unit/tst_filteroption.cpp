/*
 * Tests FilterOption, a style record of name, mode and image name. The tests cover decoding a JSON
 * array of them all or nothing, encoding one back, exact equality, style matching by name alone,
 * the built-in list, and reading the fields through the Qt meta-object as a gadget. decodeList
 * returns an empty optional on failure and writes a description to the error string when one is
 * given. A decoded list can be compared to an expected one because equality checks every field.
 */
#include "services/filteroption.h"
#include "support/testprogram.h"

#include <QJsonDocument>
#include <QMetaProperty>
#include <QtTest>

class TestFilterOption : public QObject {
    Q_OBJECT

private slots:
    void decodesWholeArrays_data();
    void decodesWholeArrays();
    void rejectsAnyFaultyShape_data();
    void rejectsAnyFaultyShape();
    void equalityCoversEveryField();
    void sameStyleComparesNamesOnly_data();
    void sameStyleComparesNamesOnly();
    void encodesTheThreeMembers();
    void builtInListInOrder();
    void readableAsGadget();
};

void TestFilterOption::decodesWholeArrays_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<FilterOption>>("expected");
    // An empty array decodes to an empty list, not a failure.
    QTest::newRow("empty array") << QByteArray("[]") << QList<FilterOption>{};
    // Order is kept as in the input, not sorted by name or mode.
    QTest::newRow("two in order") << QByteArray(R"([{"name": "Z", "mode": 2, "image_name": "z"},
                                                   {"name": "A", "mode": 1, "image_name": "a"}])")
                                  << QList<FilterOption>{{"Z", 2, "z"}, {"A", 1, "a"}};
    QTest::newRow("extra members ignored")
        << QByteArray(R"([{"name": "A", "mode": 1, "image_name": "a", "premium": true, "mode2": "x"}])")
        << QList<FilterOption>{{"A", 1, "a"}};
    // A decimal with no fraction, 3.0, is accepted as the integer 3; 3.5 is rejected below.
    QTest::newRow("whole number written as decimal")
        << QByteArray(R"([{"name": "A", "mode": 3.0, "image_name": "a"}])")
        << QList<FilterOption>{{"A", 3, "a"}};
    // 4000000000 is beyond a 32-bit int, so mode must hold 64-bit values; negatives pass too.
    QTest::newRow("negative and large mode")
        << QByteArray(
               R"([{"name": "A", "mode": -1, "image_name": "a"}, {"name": "B", "mode": 4000000000, "image_name": "b"}])")
        << QList<FilterOption>{{"A", -1, "a"}, {"B", 4000000000LL, "b"}};
    // Markup, symbols and an empty image name are kept as written.
    QTest::newRow("texts kept verbatim")
        << QByteArray(R"([{"name": "<b>K-Drama</b> ✨", "mode": 15, "image_name": ""}])")
        << QList<FilterOption>{{"<b>K-Drama</b> ✨", 15, ""}};
}

void TestFilterOption::decodesWholeArrays()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<FilterOption>, expected);
    QString error;
    const auto decoded = FilterOption::decodeList(json, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, expected);
}

void TestFilterOption::rejectsAnyFaultyShape_data()
{
    QTest::addColumn<QByteArray>("json");
    // Each row names a fragment the error must contain; an empty fragment is contained in any
    // text, so those rows only require some message.
    QTest::addColumn<QString>("errorPart");
    const QByteArray good = R"({"name": "A", "mode": 1, "image_name": "a"})";
    QTest::newRow("empty input") << QByteArray() << "not valid JSON";
    QTest::newRow("cut short") << QByteArray("[{\"name\": ") << "not valid JSON";
    QTest::newRow("trailing garbage") << QByteArray("[] x") << "not valid JSON";
    QTest::newRow("an object") << good << "not a JSON array";
    QTest::newRow("a number") << QByteArray("3") << "";
    QTest::newRow("null") << QByteArray("null") << "";
    QTest::newRow("a text") << QByteArray("\"[]\"") << "";
    // 100000 nested arrays; the row only requires failure with some message.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']') << "";
    // Errors name the failing element by zero-based index: the second element is Style 1.
    QTest::newRow("element is a number") << "[" + good + ", 7]"
                                         << "Style 1 is not a JSON object";
    QTest::newRow("element is an array") << QByteArray("[[]]") << "Style 0 is not a JSON object";
    QTest::newRow("element is null") << QByteArray("[null]") << "Style 0 is not a JSON object";
    QTest::newRow("image_name missing") << "[" + good + R"(, {"name": "B", "mode": 2}])"
                                        << "\"image_name\"";
    QTest::newRow("name missing") << QByteArray(R"([{"mode": 2, "image_name": "b"}])") << "\"name\"";
    QTest::newRow("mode missing") << QByteArray(R"([{"name": "B", "image_name": "b"}])") << "\"mode\"";
    QTest::newRow("name null") << QByteArray(R"([{"name": null, "mode": 2, "image_name": "b"}])")
                               << "\"name\"";
    QTest::newRow("mode as text") << QByteArray(R"([{"name": "B", "mode": "3", "image_name": "b"}])")
                                  << "\"mode\"";
    QTest::newRow("mode fractional") << QByteArray(R"([{"name": "B", "mode": 3.5, "image_name": "b"}])")
                                     << "\"mode\"";
    // 1e30 is a whole number but too large for 64 bits, so it is refused like a fractional mode.
    QTest::newRow("mode beyond 64 bits")
        << QByteArray(R"([{"name": "B", "mode": 1e30, "image_name": "b"}])") << "\"mode\"";
    // Booleans do not count as numbers, and numeric text such as "3" is refused too.
    QTest::newRow("mode Boolean") << QByteArray(R"([{"name": "B", "mode": true, "image_name": "b"}])")
                                  << "\"mode\"";
    QTest::newRow("name a number") << QByteArray(R"([{"name": 1, "mode": 1, "image_name": "b"}])")
                                   << "\"name\"";
    QTest::newRow("image_name an object")
        << QByteArray(R"([{"name": "B", "mode": 1, "image_name": {}}])") << "\"image_name\"";
    // Keys are matched exactly: imageName does not stand in for image_name, so the error reports
    // image_name as missing.
    QTest::newRow("camel-case key is not the member")
        << QByteArray(R"([{"name": "B", "mode": 1, "imageName": "b"}])") << "\"image_name\"";
}

// Whatever the shape, decoding fails as a whole with a description; nothing half-decoded.
void TestFilterOption::rejectsAnyFaultyShape()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, errorPart);
    QString error;
    QVERIFY(!FilterOption::decodeList(json, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(errorPart), qPrintable(error));
}

void TestFilterOption::equalityCoversEveryField()
{
    // Equality is exact and case-sensitive on name and image name, and mode counts too.
    const FilterOption anime{"Anime", 1, "anime"};
    QCOMPARE(anime, (FilterOption{"Anime", 1, "anime"}));
    QVERIFY(anime != (FilterOption{"Anime", 2, "anime"}));
    QVERIFY(anime != (FilterOption{"anime", 1, "anime"}));
    QVERIFY(anime != (FilterOption{"Anime", 1, "Anime"}));
}

void TestFilterOption::sameStyleComparesNamesOnly_data()
{
    QTest::addColumn<FilterOption>("selected");
    QTest::addColumn<FilterOption>("entry");
    QTest::addColumn<bool>("same");
    const FilterOption ghibli{QStringLiteral("Ghibli"), 3, QStringLiteral("ghibli")};
    QTest::newRow("the same record") << ghibli << ghibli << true;
    // Mode and image name are ignored when styles are matched.
    QTest::newRow("other mode and thumbnail")
        << FilterOption{QStringLiteral("Ghibli"), 99, QStringLiteral("x")} << ghibli << true;
    // A composed é and an e with a combining accent match as one name, even though their code
    // units differ; case still matters.
    QTest::newRow("composed and decomposed accent")
        << FilterOption{QStringLiteral("Caf\u00e9"), 7, QStringLiteral("a")}
        << FilterOption{QStringLiteral("Cafe\u0301"), 7, QStringLiteral("a")} << true;
    QTest::newRow("other name") << FilterOption{QStringLiteral("Sketch"), 3, QStringLiteral("ghibli")}
                                << ghibli << false;
    QTest::newRow("other case") << FilterOption{QStringLiteral("ghibli"), 3, QStringLiteral("ghibli")}
                                << ghibli << false;
}

void TestFilterOption::sameStyleComparesNamesOnly()
{
    QFETCH(FilterOption, selected);
    QFETCH(FilterOption, entry);
    QFETCH(bool, same);
    QCOMPARE(selected.isSameStyle(entry), same);
    // Checked both ways, so the match must be symmetric.
    QCOMPARE(entry.isSameStyle(selected), same);
}

void TestFilterOption::encodesTheThreeMembers()
{
    const FilterOption option{"Mountain Town", 16, "mountain_town"};
    const QJsonObject json = option.toJson();
    // QJsonObject lists its keys sorted, so this checks for exactly these three keys, with the
    // image name under image_name rather than the gadget's imageName.
    QCOMPARE(json.keys(), (QStringList{"image_name", "mode", "name"}));
    const QByteArray array = "[" + QJsonDocument(json).toJson(QJsonDocument::Compact) + "]";
    // Round trip: the encoded object wrapped in an array decodes to the same record; a null error
    // pointer is accepted.
    QCOMPARE(FilterOption::decodeList(array, nullptr), QList<FilterOption>{option});
}

void TestFilterOption::builtInListInOrder()
{
    const QList<FilterOption>& list = FilterOption::builtInList();
    QCOMPARE(list.size(), 18);
    const QStringList names{"Anime",    "Ghibli Vibes", "Shonen",  "Seinen",        "Cyberpunk", "Gumball",
                            "Ben",      "Ricky",        "Villain", "Daria",         "Archer",    "Airbending",
                            "Horseman", "Hero",         "K-Drama", "Mountain Town", "Peter",     "Burgers"};
    const QStringList images{"anime",    "ghibli", "shonen",  "seinen",        "cyberpunk", "gumball",
                             "ben",      "ricky",  "villain", "daria",         "archer",    "airbending",
                             "horseman", "hero",   "kdrama",  "mountain_town", "peter",     "burgers"};
    for (qsizetype i = 0; i < list.size(); ++i)
        QCOMPARE(list[i], (FilterOption{names[i], i + 1, images[i]}));
    QCOMPARE(&FilterOption::builtInList(), &list); // built once
}

void TestFilterOption::readableAsGadget()
{
    const FilterOption option{"Hero", 14, "hero"};
    const QMetaObject& meta = FilterOption::staticMetaObject;
    // Properties are looked up by name; a wrong name gives index -1 and an invalid property, so
    // the read would not match.
    QCOMPARE(meta.property(meta.indexOfProperty("name")).readOnGadget(&option).toString(), QString("Hero"));
    // mode reads as a 64-bit integer.
    QCOMPARE(meta.property(meta.indexOfProperty("mode")).readOnGadget(&option).toLongLong(), 14);
    QCOMPARE(meta.property(meta.indexOfProperty("imageName")).readOnGadget(&option).toString(),
             QString("hero"));
}

LUMIVEX_TEST_GUILESS_MAIN(TestFilterOption)
#include "tst_filteroption.moc"
