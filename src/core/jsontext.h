#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

namespace JsonText {

// Parses `bytes` as one JSON document; on failure returns nothing and puts a readable
// description in `error` ("<subject> is not valid JSON (<reason> at offset <n>).").
std::optional<QJsonDocument> parse(const QByteArray& bytes, const QString& subject, QString* error);

} // namespace JsonText
