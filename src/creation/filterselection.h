#pragma once

#include "creation/filteroptiontype.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The style strip's mark, for QML as the singleton `FilterSelection`: the tile of `entry`
// is marked for the selected style when FilterOption::isSameStyle holds.
class FilterSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static bool isSelected(const FilterOption& selected, const FilterOption& entry);
};
