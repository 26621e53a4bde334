/*
 * Parses bytes with Qt's JSON reader and turns its error record into one readable sentence.
 */
#include "jsontext.h"

namespace JsonText {

std::optional<QJsonDocument> parse(const QByteArray& bytes, const QString& subject, QString* error)
{
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError)
        return document;
    // The error pointer may be null; the failure then shows only as the empty result.
    if (error)
        *error = QStringLiteral("%1 is not valid JSON (%2 at offset %3).")
                     .arg(subject, parseError.errorString())
                     .arg(parseError.offset);
    return std::nullopt;
}

} // namespace JsonText
