#ifndef BRIVON_COMPUTERINFO_H
#define BRIVON_COMPUTERINFO_H

#include "brivon_usr_behavior_export.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// ---- records: kernel, CPU, OS, block devices, UUID [machine-info-1] ----
// ---- end of records [machine-info-1] ----


// ---- records: memory, file systems, audio, graphics [machine-info-2] ----
// ---- end of records [machine-info-2] ----


class BRIVON_USR_BEHAVIOR_EXPORT ComputerInfo : public QObject
{
    Q_OBJECT

public:
    // ---- enums, nested records, operations and caches [machine-info-1] ----
    // ---- end [machine-info-1] ----


    // ---- memory, file systems, audio, graphics, screens [machine-info-2] ----
    // ---- end [machine-info-2] ----


    // ---- diagnostics report and kernel log [report] ----
    // ---- end [report] ----
};

#endif
