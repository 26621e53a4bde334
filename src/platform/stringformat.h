#pragma once

#include <QString>
#include <QStringList>

// Texts of the app's string tables, looked up by key.
namespace StringFormat {

// The text of `key`; the key itself when the table has no entry for it.
QString localized(const QString& key);

// The text of `key` with its placeholders ("%@" or "%1", "%2", …) filled in order from
// `arguments`. The arguments are put in as they are; they are never read as formats.
QString localized(const QString& key, const QStringList& arguments);

// Fills the placeholders of an already looked-up text.
QString fill(const QString& format, const QStringList& arguments);

} // namespace StringFormat
