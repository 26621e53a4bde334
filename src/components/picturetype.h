#pragma once

#include "core/image.h"

#include <QtQml/qqml.h>

// The picture type as QML sees it: the value type `picture` of Lumivex.Components, so the
// screens' pictures cross into QML typed (a PictureView's `picture`, a screen's
// `shownPicture`).
struct PictureValueType {
    Q_GADGET
    QML_FOREIGN(Image)
    QML_VALUE_TYPE(picture)
};
