#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// The stand-in's reading of a multipart/form-data body, in a header of its own so that
// the fuzz targets reach it as the service uses it.

struct FormPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray content;

    bool operator==(const FormPart&) const = default;
};

// Strict RFC 7578 reading: every part framed exactly, nothing before the first boundary
// and nothing but CR LF after the closing one.
inline std::optional<QList<FormPart>> parseForm(const QByteArray& body, const QByteArray& boundary,
                                                QString* error)
{
    const QByteArray opening = "--" + boundary + "\r\n";
    const QByteArray separator = "\r\n--" + boundary;
    if (boundary.isEmpty() || !body.startsWith(opening)) {
        *error = QStringLiteral("The form does not start with its boundary.");
        return std::nullopt;
    }
    QList<FormPart> parts;
    qsizetype position = opening.size();
    while (true) {
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf(separator, position);
        if (headEnd < 0 || next < 0 || headEnd > next) {
            *error = QStringLiteral("A part of the form is not framed.");
            return std::nullopt;
        }
        FormPart part;
        for (const QByteArray& line : body.mid(position, headEnd - position).split('\n')) {
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            const qsizetype colon = text.indexOf(": ");
            if (colon < 0) {
                *error = QStringLiteral("A part header line is malformed.");
                return std::nullopt;
            }
            const QByteArray name = text.left(colon).toLower();
            const QByteArray value = text.mid(colon + 2);
            if (name == "content-disposition") {
                static const QRegularExpression disposition(
                    QStringLiteral("^form-data; name=\"([^\"]*)\"(?:; filename=\"([^\"]*)\")?$"));
                const auto match = disposition.match(QString::fromUtf8(value));
                if (!match.hasMatch()) {
                    *error = QStringLiteral("A part's Content-Disposition is malformed.");
                    return std::nullopt;
                }
                part.name = match.captured(1).toUtf8();
                part.fileName = match.captured(2).toUtf8();
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        // A part may end right after its header lines; the delimiter's line break is then
        // the second half of the empty line, and the part has no content.
        const qsizetype contentStart = headEnd + 4;
        part.content = next >= contentStart ? body.mid(contentStart, next - contentStart) : QByteArray();
        parts.append(part);
        position = next + separator.size();
        if (body.mid(position) == "--\r\n")
            return parts;
        if (body.mid(position, 2) != "\r\n") {
            *error = QStringLiteral("The form's boundary is followed by stray bytes.");
            return std::nullopt;
        }
        position += 2;
    }
}
