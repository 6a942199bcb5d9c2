#ifndef BRIVON_COMMON_FUNCTIONS_H
#define BRIVON_COMMON_FUNCTIONS_H

#include "brivon_usr_behavior_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// ---- string, date, number, encoding and line-file helpers [text-helpers] ----
// ---- end [text-helpers] ----


// ---- dialog helpers [dialogs] ----
// ---- end [dialogs] ----

#endif
