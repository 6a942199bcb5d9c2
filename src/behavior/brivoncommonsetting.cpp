// SPDX-License-Identifier: LGPL-2.1-or-later
#include "BrivonCommonSetting.h"

#include "homedir_p.h"

#include <QSettings>

BrivonCommonSetting::BrivonCommonSetting()
    : m_pSettings(new QSettings(BrivonPrivate::settingsFilePath(), QSettings::IniFormat))
{ }

BrivonCommonSetting::~BrivonCommonSetting()
{
    delete m_pSettings;
}

QVariant BrivonCommonSetting::getProperty(const QString &key, const QString &defaultValue)
{
    if (!m_pSettings)
        return QVariant();
    // The default stands in only for a key missing from the file; one stored with an empty value
    // comes back empty.
    return m_pSettings->value(key, QVariant(defaultValue));
}

QString BrivonCommonSetting::getBrivonInstallVersion()
{
    // Without the key, collectCommonInfo derives big version "1" and small version "1.0" from this
    // default.
    return getProperty(QStringLiteral("config/BrivonInstallVersion"), QStringLiteral("1.0"))
        .toString();
}
