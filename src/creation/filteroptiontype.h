#pragma once

#include "services/filteroption.h"

#include <QList>
#include <QtQml/qqml.h>

// The style record as QML sees it: the value type `filterOption` of Lumivex.Creation (its
// name, mode and imageName), and a list of them as a QML sequence (`list<filterOption>`),
// so the style strip's entries and the selected style cross into QML typed.
struct FilterOptionValueType {
    Q_GADGET
    QML_FOREIGN(FilterOption)
    QML_VALUE_TYPE(filterOption)
};

struct FilterOptionList {
    Q_GADGET
    QML_FOREIGN(QList<FilterOption>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(FilterOption)
};
