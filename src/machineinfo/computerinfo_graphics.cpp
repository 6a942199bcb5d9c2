// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"
#include "computerinfo_graphics_p.h"

#include "FileUtils.h"
#include "parse/drmcard_p.h"
#include "parse/pcilisting_p.h"
#include "toolrun_p.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <unistd.h>

QString ComputerInfo::m_hardwareInfo_lshw;
QString ComputerInfo::m_hardwareInfo_lspci;
QString ComputerInfo::m_glxInfo;

namespace {

// One lock per tool, held while the tool runs, so that concurrent first calls run it once.
QBasicMutex lshwMutex;
QBasicMutex lspciMutex;
QBasicMutex glxMutex;

QString cachedToolOutput(
    QBasicMutex *mutex, QString *cache, const QString &commandLine, int limitMs)
{
    QMutexLocker locker(mutex);
    if (cache->isEmpty())
        *cache = BrivonPrivate::toolOutput(commandLine, limitMs).trimmed();
    return *cache;
}

} // namespace

QList<GraphicCard> ComputerInfo::getGraphicCards()
{
    QList<GraphicCard> cards;
    for (int n = 0; n < 16; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/dev/dri/card%1").arg(n)))
            break;
        GraphicCard card;
        const QString device = QStringLiteral("/sys/dev/char/226:%1/device").arg(n);
        char target[1024];
        const ssize_t length
            = ::readlink(QFile::encodeName(device + QStringLiteral("/driver")).constData(), target,
                sizeof(target) - 1);
        if (length < 0)
            continue;
        card.index = n;
        card.driver = BrivonPrivate::driverNameFromLinkTarget(
            QFile::decodeName(QByteArray(target, int(length))));
        const QString bootVga = device + QStringLiteral("/boot_vga");
        if (QFileInfo::exists(bootVga))
            card.bootVga = BrivonPrivate::parseBootVga(FileUtils::readAllText(bootVga));
        cards.append(card);
    }
    return cards;
}

namespace BrivonPrivate {

// lspci runs on its own rather than at the head of a shell pipeline, whose exit
// status would hide an lspci killed mid-output and pass its partial listing on.
GpuInfoQuery::GpuInfoQuery() : m_lspci(QStringLiteral("lspci"), QUICK_TOOL_LIMIT_MS) { }

QString GpuInfoQuery::result()
{
    return vgaDescriptions(m_lspci.result().output).trimmed();
}

} // namespace BrivonPrivate

QString ComputerInfo::getGpuInfo()
{
    return BrivonPrivate::GpuInfoQuery().result();
}

QString ComputerInfo::getHardwareInfo_lshw()
{
    return cachedToolOutput(&lshwMutex, &m_hardwareInfo_lshw, QStringLiteral("lshw"),
        BrivonPrivate::SLOW_TOOL_LIMIT_MS);
}

QString ComputerInfo::getHardwareInfo_lspci()
{
    return cachedToolOutput(&lspciMutex, &m_hardwareInfo_lspci, QStringLiteral("lspci"),
        BrivonPrivate::QUICK_TOOL_LIMIT_MS);
}

QString ComputerInfo::getGlxInfo()
{
    return cachedToolOutput(
        &glxMutex, &m_glxInfo, QStringLiteral("glxinfo"), BrivonPrivate::SLOW_TOOL_LIMIT_MS);
}
