// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commoninfocollect_p.h"

#include "BrivonCommonSetting.h"
#include "ComputerInfo.h"
#include "computerinfo_graphics_p.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <pthread.h>

namespace {

// Far below the 8 MiB a thread gets by default: the queries need little stack, and a
// host under an address-space limit has little to spare.
constexpr size_t kTaskStackBytes = 1 << 20;

// One query on a thread of its own, or, when no thread can be started (a process
// or address-space limit), on the thread that asks for its result: the collection
// then takes longer but still completes.
class Task
{
public:
    explicit Task(QString (*query)()) : m_query(query)
    {
        pthread_attr_t attributes;
        if (::pthread_attr_init(&attributes) != 0)
            return;
        ::pthread_attr_setstacksize(&attributes, kTaskStackBytes);
        m_started = ::pthread_create(&m_thread, &attributes, &Task::run, this) == 0;
        ::pthread_attr_destroy(&attributes);
    }
    ~Task() { join(); }
    Q_DISABLE_COPY(Task)

    QString result()
    {
        if (m_started)
            join();
        else if (!m_done)
            runHere();
        return m_result;
    }

private:
    static void *run(void *task)
    {
        static_cast<Task *>(task)->runHere();
        return nullptr;
    }
    void runHere()
    {
        try {
            m_result = m_query();
        } catch (...) {
            m_result.clear();
        }
        m_done = true;
    }
    void join()
    {
        if (m_started)
            ::pthread_join(m_thread, nullptr);
        m_started = false;
    }

    QString (*m_query)();
    QString m_result;
    pthread_t m_thread {};
    bool m_started = false;
    bool m_done = false;
};

} // namespace

namespace BrivonPrivate {

UsrBehv_CommonInfo collectCommonInfo(BrivonCommonSetting &setting)
{
    // The commands behind the architecture, the graphics adapter, the system and the
    // disks depend neither on each other nor on the other fields: they run in threads
    // of their own while this thread gathers the rest in the documented order. The
    // machine UUID, which the vendor and the MAC address may fall back on, stays on
    // this thread, so that it is made and stored once. lspci, the slowest of them, is
    // started here before anything else (its answer is getGpuInfo's) and waited for
    // last.
    BrivonPrivate::GpuInfoQuery gpu;
    Task architecture([] { return ComputerInfo::getCpuArchitectureName(); });
    Task os([] { return ComputerInfo::getOsName(); });
    Task disks([] { return ComputerInfo::getMachineIdentification_blockSerials(); });

    UsrBehv_CommonInfo info;
    // Without a GUI application there is no screen and the size stays empty.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        info.WindowSize = QStringLiteral("%1 x %2").arg(geometry.width()).arg(geometry.height());
    }
    info.ip = ComputerInfo::getNetInfo_ip(0);
    info.UUID = ComputerInfo::initMachineBrivonUuid();
    info.cpu = ComputerInfo::getCpuVendorId();
    info.cpuType = ComputerInfo::getCpuModelName();
    info.architecture = architecture.result();
    info.CPUID = info.UUID;
    info.mainboard = info.UUID;
    info.userid = setting.getProperty(QStringLiteral("config/userId"), QString()).toString();
    info.os = os.result();
    info.osVersion = ComputerInfo::getOsVersion();
    info.brivonBigVersion = setting.getBrivonInstallVersion().section(QLatin1Char('.'), 0, 0);
    info.brivonSmallVersion = setting.getBrivonInstallVersion();
    info.operators = QString();
    info.networkType = QString();
    info.country = QString();
    info.province = QString();
    info.city = QString();
    info.macAddress = ComputerInfo::getNetInfo_macAddress(0);
    info.hardDiskHash = disks.result();
    info.gpuType = gpu.result();
    return info;
}

} // namespace BrivonPrivate
