#pragma once

#include "platform/Appearance.h"

#include <QMetaType>
#include <QString>

#include <optional>

// Data columns of more than one test file: declared once, because an area compiles its test files in batches and a
// second declaration in the same batch would not compile.
Q_DECLARE_METATYPE(Appearance)
Q_DECLARE_METATYPE(std::optional<QString>)
