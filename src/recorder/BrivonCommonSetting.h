// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BRIVONCOMMONSETTING_H
#define BRIVON_BRIVONCOMMONSETTING_H

/**
 * \file BrivonCommonSetting.h
 * The reader of the settings file that the product's programs share.
 */

#include "brivon_usr_behavior_export.h"

#include <QString>
#include <QVariant>

class QSettings;

/**
 * Reader of the settings file that the product's programs share,
 * `~/.halvora/tolvane.cfg` in the INI format of QSettings (a key "config/x" is
 * the entry x of the section [config]).
 *
 * This class only reads the file. The library writes two of its keys itself:
 * the machine's UUID (ComputerInfo::setMachineBrivonEnvUuid()) and whether this
 * user records at all (`brivon-behavior enable` and `disable`, the usage-data
 * page), each through an editor that replaces the file atomically and keeps the
 * other keys; other programs of the product write the rest.
 * Use an object from the thread that made it.
 */
class BRIVON_USR_BEHAVIOR_EXPORT BrivonCommonSetting
{
public:
    /**
     * Opens the shared settings file of the home directory: `$HOME`, or the
     * user database's home directory when `HOME` is unset or empty.
     * A missing file is no error: it reads as empty.
     */
    BrivonCommonSetting();
    /** Closes the settings file; nothing is written. */
    ~BrivonCommonSetting();

    /**
     * Reads one key of the shared settings file.
     * \param key the key, such as "config/userId".
     * \param defaultValue what to return when the key is missing.
     * \return the stored value, or \a defaultValue as a string variant when the key
     *         is missing.
     */
    QVariant getProperty(const QString &key, const QString &defaultValue);
    /**
     * The installed product version, the key "config/BrivonInstallVersion".
     * \return the stored text, or "1.0" when the key or the file is missing.
     */
    QString getBrivonInstallVersion();

private:
    Q_DISABLE_COPY(BrivonCommonSetting)

    QSettings *m_pSettings;
};

#endif
