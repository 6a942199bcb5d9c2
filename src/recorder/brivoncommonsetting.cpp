// SPDX-License-Identifier: LGPL-2.1-or-later
#include "BrivonCommonSetting.h"

#include "settingsfile_p.h"

#include <QSettings>

// A settings file that is not the user's own regular file (a FIFO would hang the
// read) reads as empty, so every key takes its default.
BrivonCommonSetting::BrivonCommonSetting()
    : m_pSettings(BrivonPrivate::SettingsFile::openForReading())
{ }

BrivonCommonSetting::~BrivonCommonSetting()
{
    delete m_pSettings;
}

QVariant BrivonCommonSetting::getProperty(const QString &key, const QString &defaultValue)
{
    if (!m_pSettings)
        return QVariant();
    return m_pSettings->value(key, QVariant(defaultValue));
}

QString BrivonCommonSetting::getBrivonInstallVersion()
{
    return getProperty(QStringLiteral("config/BrivonInstallVersion"), QStringLiteral("1.0"))
        .toString();
}
