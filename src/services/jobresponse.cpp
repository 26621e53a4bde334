/*
 * Turns the service's job record to and from JSON text, driven by one table that pairs each JSON
 * member name with a member of JobResponse. decode walks the table in order, so job_id and status
 * are checked first, and the first faulty member is the one the error names. encode walks the same
 * table, so both directions use the same names.
 */
#include "jobresponse.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Names a JSON value's type for the error texts; an absent value reads as "nothing".
QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Exactly one of the two member pointers is set: required for a text that must be present,
// optional for one that may be absent or null.
struct Member {
    const char* name;
    QString JobResponse::*required;
    std::optional<QString> JobResponse::*optional;
};

constexpr Member kMembers[] = {
    {"job_id", &JobResponse::jobId, nullptr},
    {"status", &JobResponse::status, nullptr},
    {"message", nullptr, &JobResponse::message},
    {"error", nullptr, &JobResponse::error},
    {"start_time", nullptr, &JobResponse::startTime},
    {"last_queried_time", nullptr, &JobResponse::lastQueriedTime},
    {"completion_time", nullptr, &JobResponse::completionTime},
    {"base64Image", nullptr, &JobResponse::base64Image},
};

} // namespace

// Error texts keep a fixed wording with the detail in parentheses. For {"job_id":"a","status":1}
// the loop stores job_id, then stops at status with "\"status\" is a number, expected a string".
std::variant<JobResponse, JobResponse::DecodingError> JobResponse::decode(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return DecodingError{
            QStringLiteral("The data couldn't be read because it isn't in the correct format "
                           "(%1 at offset %2).")
                .arg(parseError.errorString())
                .arg(parseError.offset)};
    if (!document.isObject())
        return DecodingError{
            QStringLiteral("The data couldn't be read because it isn't in the correct format "
                           "(expected a JSON object at the top level).")};

    const QJsonObject object = document.object();
    JobResponse record;
    for (const Member& member : kMembers) {
        const QString name = QString::fromLatin1(member.name);
        const QJsonValue value = object.value(name);
        if (member.required) {
            if (value.isUndefined())
                return DecodingError{
                    QStringLiteral("The data couldn't be read because it is missing (no value for \"%1\").")
                        .arg(name)};
            if (!value.isString())
                return DecodingError{
                    QStringLiteral("The data couldn't be read because it isn't in the correct "
                                   "format (\"%1\" is %2, expected a string).")
                        .arg(name, typeName(value))};
            record.*member.required = value.toString();
        } else {
            // Absent and null both leave the optional empty, so a record decoded from a null
            // member re-encodes with no such member at all.
            if (value.isUndefined() || value.isNull())
                continue;
            if (!value.isString())
                return DecodingError{
                    QStringLiteral("The data couldn't be read because it isn't in the correct "
                                   "format (\"%1\" is %2, expected a string).")
                        .arg(name, typeName(value))};
            record.*member.optional = value.toString();
        }
    }
    return record;
}

QByteArray JobResponse::encode() const
{
    QJsonObject object;
    for (const Member& member : kMembers) {
        const QString name = QString::fromLatin1(member.name);
        if (member.required)
            object.insert(name, this->*member.required);
        else if (const auto& value = this->*member.optional)
            object.insert(name, *value);
    }
    // Compact form with no whitespace; the keys come out in QJsonObject's sorted order, not in the
    // order of the table.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
