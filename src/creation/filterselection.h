#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The style strip's mark, for QML as the singleton `FilterSelection`: the tile of `entry`
// is marked for the selected style when both are styles (FilterOption values) and
// FilterOption::isSameStyle holds. No selection (null or undefined) marks nothing.
class FilterSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static bool isSelected(const QVariant& selected, const QVariant& entry);
};
