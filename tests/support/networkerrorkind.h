#pragma once

// NetworkError::Kind as a column of Qt Test's data tables.

#include "services/networkmanager.h"

#include <QMetaType>

Q_DECLARE_METATYPE(NetworkError::Kind)
