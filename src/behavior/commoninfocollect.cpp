#include "commoninfocollect_p.h"

#include "BrivonCommonSetting.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

UsrBehv_CommonInfo collectCommonInfo(BrivonCommonSetting &setting)
{
    UsrBehv_CommonInfo info;
    // Without a GUI application there is no screen and the size stays empty.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        info.WindowSize = QStringLiteral("%1 x %2").arg(geometry.width()).arg(geometry.height());
    }
    info.userid = setting.getProperty(QStringLiteral("config/userId"), QString()).toString();
    info.brivonBigVersion = setting.getBrivonInstallVersion().section(QLatin1Char('.'), 0, 0);
    info.brivonSmallVersion = setting.getBrivonInstallVersion();
    info.operators = QString();
    info.networkType = QString();
    info.country = QString();
    info.province = QString();
    info.city = QString();
    return info;
}
