#ifndef BRIVON_BRIVONCOMMONSETTING_H
#define BRIVON_BRIVONCOMMONSETTING_H

#include "brivon_usr_behavior_export.h"

#include <QString>
#include <QVariant>

class QSettings;

// Reader of the settings file that the product's programs share,
// ~/.halvora/tolvane.cfg in INI format.
class BRIVON_USR_BEHAVIOR_EXPORT BrivonCommonSetting
{
public:
    BrivonCommonSetting();
    ~BrivonCommonSetting();

    QVariant getProperty(const QString &key, const QString &defaultValue);
    QString getBrivonInstallVersion();

private:
    Q_DISABLE_COPY(BrivonCommonSetting)

    QSettings *m_pSettings;
};

#endif
