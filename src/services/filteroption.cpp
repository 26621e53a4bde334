/*
 * Reads, writes and compares picture styles. decodeList parses a JSON text into a list of styles,
 * all or nothing, and stops at the first bad element with its index in the error. builtInList
 * holds the styles shipped with the app.
 */
#include "filteroption.h"

#include "core/jsontext.h"

#include <QJsonArray>

QJsonObject FilterOption::toJson() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("mode"), mode},
            {QStringLiteral("image_name"), imageName}};
}

// Both names are brought to Unicode form C before comparing, so "é" as one code point and "e"
// followed by a combining accent count as the same style.
bool FilterOption::isSameStyle(const FilterOption& other) const
{
    return name.normalized(QString::NormalizationForm_C) ==
           other.name.normalized(QString::NormalizationForm_C);
}

std::optional<QList<FilterOption>> FilterOption::decodeList(const QByteArray& json, QString* error)
{
    // Stores the reason when the caller passed somewhere to keep it, and gives nothing, so each
    // check can return through it.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A text that is not JSON ends here, with the caller's error pointer handed on to the parser.
    const auto document = JsonText::parse(json, QStringLiteral("The value"), error);
    if (!document)
        return std::nullopt;
    if (!document->isArray())
        return fail(QStringLiteral("The value is not a JSON array of styles."));

    const QJsonArray array = document->array();
    QList<FilterOption> options;
    options.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        if (!element.isObject())
            return fail(QStringLiteral("Style %1 is not a JSON object.").arg(index));
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue mode = object.value(QLatin1String("mode"));
        const QJsonValue imageName = object.value(QLatin1String("image_name"));
        if (!name.isString())
            return fail(QStringLiteral("Style %1: \"name\" must be present and a text.").arg(index));
        // toInteger answers its fallback for anything that is not a whole number within
        // 64 bits, so two different fallbacks tell a real value from a refusal.
        if (!mode.isDouble() || mode.toInteger(0) != mode.toInteger(1))
            return fail(QStringLiteral("Style %1: \"mode\" must be present and a whole number.").arg(index));
        if (!imageName.isString())
            return fail(QStringLiteral("Style %1: \"image_name\" must be present and a text.").arg(index));
        // For "mode": 3.5 the check above got 0 and 1 from the two fallbacks and refused it. For 3
        // both give 3, and that is the value stored.
        options.append({name.toString(), mode.toInteger(), imageName.toString()});
    }
    return options;
}

const QList<FilterOption>& FilterOption::builtInList()
{
    // Built once on the first call and shared after that; modes run from 1 to 18 in the order
    // listed.
    static const QList<FilterOption> list = {
        {QStringLiteral("Anime"), 1, QStringLiteral("anime")},
        {QStringLiteral("Ghibli Vibes"), 2, QStringLiteral("ghibli")},
        {QStringLiteral("Shonen"), 3, QStringLiteral("shonen")},
        {QStringLiteral("Seinen"), 4, QStringLiteral("seinen")},
        {QStringLiteral("Cyberpunk"), 5, QStringLiteral("cyberpunk")},
        {QStringLiteral("Gumball"), 6, QStringLiteral("gumball")},
        {QStringLiteral("Ben"), 7, QStringLiteral("ben")},
        {QStringLiteral("Ricky"), 8, QStringLiteral("ricky")},
        {QStringLiteral("Villain"), 9, QStringLiteral("villain")},
        {QStringLiteral("Daria"), 10, QStringLiteral("daria")},
        {QStringLiteral("Archer"), 11, QStringLiteral("archer")},
        {QStringLiteral("Airbending"), 12, QStringLiteral("airbending")},
        {QStringLiteral("Horseman"), 13, QStringLiteral("horseman")},
        {QStringLiteral("Hero"), 14, QStringLiteral("hero")},
        {QStringLiteral("K-Drama"), 15, QStringLiteral("kdrama")},
        {QStringLiteral("Mountain Town"), 16, QStringLiteral("mountain_town")},
        {QStringLiteral("Peter"), 17, QStringLiteral("peter")},
        {QStringLiteral("Burgers"), 18, QStringLiteral("burgers")},
    };
    return list;
}
