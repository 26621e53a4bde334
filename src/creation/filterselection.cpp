/*
 * Answers QML's tile-marking question by deferring to FilterOption::isSameStyle.
 */
#include "filterselection.h"

#include "services/filteroption.h"

bool FilterSelection::isSelected(const FilterOption& selected, const FilterOption& entry)
{
    return selected.isSameStyle(entry);
}
