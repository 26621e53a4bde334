#include "filterselection.h"

#include "services/filteroption.h"

bool FilterSelection::isSelected(const QVariant& selected, const QVariant& entry)
{
    const QMetaType style = QMetaType::fromType<FilterOption>();
    if (selected.metaType() != style || entry.metaType() != style)
        return false;
    return selected.value<FilterOption>().isSameStyle(entry.value<FilterOption>());
}
