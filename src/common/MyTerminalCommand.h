#ifndef BRIVON_MYTERMINALCOMMAND_H
#define BRIVON_MYTERMINALCOMMAND_H

#include "brivon_usr_behavior_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

class BRIVON_USR_BEHAVIOR_EXPORT MyTerminalCommand : public QObject
{
    Q_OBJECT

public:
    // ---- one-shot commands [runner] ----
    // ---- end [runner] ----


    // ---- temporary-script commands [temp-scripts] ----
    // ---- end [temp-scripts] ----
};

#endif
