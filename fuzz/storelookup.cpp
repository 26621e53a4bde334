// The store lookup and the update prompt's rules. Input: one byte choosing the form, then
// - form 0: a lookup answer. One that is accepted has an orderable version, a valid
//   release date and an https store page, and reads back the same when written again.
// - form 1: versions, dates and rule settings. Version order agrees with a reading that
//   compares the digit texts (no integer conversion), and an alert is only ever due for a
//   store version that is newer by that reading.

#include "fuzzcheck.h"

#include "platform/updateprompt.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace {

// Components as digit texts without leading zeros; nothing for a text that is not dotted
// numbers of at most 18 digits each.
std::optional<QStringList> referenceComponents(const QString& version)
{
    QStringList components;
    for (QString part : version.trimmed().split(u'.')) {
        if (part.isEmpty() || part.size() > 18)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        while (part.size() > 1 && part.startsWith(u'0'))
            part.remove(0, 1);
        components.append(part);
    }
    return components;
}

std::optional<int> referenceCompare(const QString& left, const QString& right)
{
    const auto a = referenceComponents(left);
    const auto b = referenceComponents(right);
    if (!a || !b)
        return std::nullopt;
    for (qsizetype i = 0; i < std::max(a->size(), b->size()); ++i) {
        const QString x = i < a->size() ? a->at(i) : QStringLiteral("0");
        const QString y = i < b->size() ? b->at(i) : QStringLiteral("0");
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int order = x.compare(y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

QByteArray shown(std::optional<int> order)
{
    return order ? QByteArray::number(*order) : QByteArrayLiteral("nothing");
}

void lookupAnswer(const QByteArray& json)
{
    const auto info = StoreVersionInfo::parse(json);
    if (!info)
        return;
    FUZZ_CHECK(compareVersions(info->version, info->version) == 0,
               "an accepted version that cannot be ordered");
    FUZZ_CHECK(info->releaseDate.isValid(), "an accepted answer without a release date");
    FUZZ_CHECK(info->storeUrl.scheme() == u"https" && !info->storeUrl.host().isEmpty(),
               "an accepted store page that is not https: " + info->storeUrl.toEncoded());

    const QJsonObject result{{"version", info->version},
                             {"currentVersionReleaseDate", info->releaseDate.toString(Qt::ISODateWithMs)},
                             {"trackViewUrl", info->storeUrl.toString(QUrl::FullyEncoded)}};
    const QByteArray written = QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{result}}})
                                   .toJson(QJsonDocument::Compact);
    const auto again = StoreVersionInfo::parse(written);
    FUZZ_CHECK(again, "the answer written back is refused: " + written);
    // The page compares by the address it opens: QUrl keeps a "#" inside a fragment as it
    // came but reads back its escaped form as escaped.
    FUZZ_CHECK(again->version == info->version && again->releaseDate == info->releaseDate &&
                   again->storeUrl.toEncoded() == info->storeUrl.toEncoded(),
               "the answer changed on its way through JSON: " + written);
}

QString versionText(FuzzedDataProvider& input)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(48));
}

void rules(FuzzedDataProvider& input)
{
    const QString installed = versionText(input);
    StoreVersionInfo store;
    store.version = versionText(input);
    const std::optional<QString> skipped =
        input.ConsumeBool() ? std::optional<QString>(versionText(input)) : std::nullopt;

    for (const auto& [left, right] :
         {std::pair{store.version, installed}, std::pair{installed, store.version}}) {
        const std::optional<int> order = compareVersions(left, right);
        const std::optional<int> expected = referenceCompare(left, right);
        FUZZ_CHECK(order == expected, "\"" + left.toUtf8() + "\" against \"" + right.toUtf8() + "\" gives " +
                                          shown(order) + ", the reference says " + shown(expected));
    }

    // Dates within some thousand years of today, as seconds since 1970.
    constexpr qint64 span = 40'000'000'000;
    auto date = [&input] {
        return QDateTime::fromSecsSinceEpoch(input.ConsumeIntegralInRange(-span, span), Qt::UTC);
    };
    store.releaseDate = date();
    const QDateTime now = date();
    const std::optional<QDateTime> lastAlert =
        input.ConsumeBool() ? std::optional<QDateTime>(date()) : std::nullopt;
    UpdateRules settings;
    settings.releasedForDays = input.ConsumeIntegral<int>();
    settings.alertIntervalDays = input.ConsumeIntegral<int>();

    const UpdateRules::Decision decision = settings.decide(installed, store, now, skipped, lastAlert);
    if (decision == UpdateRules::Decision::ShowAlert) {
        FUZZ_CHECK(referenceCompare(store.version, installed) == 1,
                   "an alert for \"" + store.version.toUtf8() + "\" over \"" + installed.toUtf8() + "\"");
        FUZZ_CHECK(!skipped || referenceCompare(*skipped, store.version) != 0,
                   "an alert for the skipped version " + store.version.toUtf8());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        FuzzedDataProvider input(data + 1, size - 1);
        rules(input);
    } else {
        lookupAnswer(fuzzInput(data + 1, size - 1));
    }
    return 0;
}
