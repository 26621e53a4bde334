#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One picture style: the label under its tile, the number the upload sends as "mode",
// and the name of its thumbnail (lowercased, also the first word of its event names).
struct FilterOption {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(qint64 mode MEMBER mode CONSTANT)
    Q_PROPERTY(QString imageName MEMBER imageName CONSTANT)

public:
    QString name;      // JSON "name"
    qint64 mode = 0;   // JSON "mode"
    QString imageName; // JSON "image_name"

    // Every field, texts exactly: whether choosing this style is a change of selection.
    bool operator==(const FilterOption&) const = default;

    // Whether the two are the same style of the strip: their names are the same text under
    // Unicode canonical equivalence. Mode and thumbnail play no part.
    [[nodiscard]] bool isSameStyle(const FilterOption& other) const;

    // {"name", "mode", "image_name"}.
    [[nodiscard]] QJsonObject toJson() const;

    // A JSON array of style objects, all or nothing: each element an object holding a
    // text "name", a whole number "mode" and a text "image_name" (other members are
    // ignored). On failure returns nothing and describes the first fault in `error`.
    static std::optional<QList<FilterOption>> decodeList(const QByteArray& json, QString* error);

    // The styles the app ships with, in the order the style strip shows them.
    static const QList<FilterOption>& builtInList();
};

Q_DECLARE_METATYPE(FilterOption)
