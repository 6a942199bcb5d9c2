// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TEMPORARYDIREX_H
#define BRIVON_TEMPORARYDIREX_H

/**
 * \file TemporaryDirEx.h
 * Dated scratch directories in the home directory.
 */

#include "brivon_usr_behavior_export.h"

#include <QString>
#include <QTemporaryDir>

/**
 * A private scratch directory (owner-only) directly in the home directory, named
 * ".temp-vesk.zq-" + the local date ("yy-MM-dd") + six random letters and digits.
 * It is removed with its contents when the object is destroyed; making one
 * also clears the scratch directories that earlier days left behind, in any
 * process. Use path() and filePath() of QTemporaryDir.
 */
class BRIVON_USR_BEHAVIOR_EXPORT TemporaryDirEx : public QTemporaryDir
{
public:
    /**
     * Makes the directory and removes the ".temp-vesk.zq-" directories of other
     * dates in the home directory. When the home directory is not writable the
     * object is invalid (isValid() false, path() empty); nothing is reported.
     */
    TemporaryDirEx();

private:
    Q_DECL_HIDDEN void removeLeftOvers();

    QString m_date;
};

#endif
