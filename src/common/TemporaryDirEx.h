#ifndef BRIVON_TEMPORARYDIREX_H
#define BRIVON_TEMPORARYDIREX_H

#include "brivon_usr_behavior_export.h"

#include <QString>
#include <QTemporaryDir>

// A private scratch directory directly in the home directory, named
// ".temp-vesk.zq-" + the local date ("yy-MM-dd") + the six random characters
// that QTemporaryDir appends (after a ".") to a template without placeholder.
// It is removed with its contents when the object is destroyed; making one
// also clears the scratch directories that earlier days left behind.
class BRIVON_USR_BEHAVIOR_EXPORT TemporaryDirEx : public QTemporaryDir
{
public:
    TemporaryDirEx();

private:
    Q_DECL_HIDDEN void removeLeftOvers();

    QString m_date;
};

#endif
