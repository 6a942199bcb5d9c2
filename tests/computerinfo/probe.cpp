// SPDX-License-Identifier: LGPL-2.1-or-later
// A child process for the ComputerInfo tests: it answers the queries named on its
// command line from the real library, one machine (and so one set of caches) per
// process, and prints the answers as one JSON object on standard output.
//
// When it was meant to run in the private namespace of tests/harness/nsrun but the
// namespace could not be made, it answers nothing and reports why, so that no query
// touches the real machine's files.

#include "ComputerInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

QJsonObject kernelObject(const LinuxKernelInfo &k)
{
    return QJsonObject { { QStringLiteral("major"), k.m_major },
        { QStringLiteral("minor"), k.m_minor }, { QStringLiteral("patch"), k.m_patch },
        { QStringLiteral("version"), k.m_kernelVersion },
        { QStringLiteral("release"), k.m_kernelRelease },
        { QStringLiteral("name"), k.m_kernelName }, { QStringLiteral("full"), k.m_fullVersion } };
}

QJsonObject deviceObject(const ComputerInfo::BlockDevice &d)
{
    return QJsonObject { { QStringLiteral("name"), d.name }, { QStringLiteral("serial"), d.serial },
        { QStringLiteral("major"), d.major }, { QStringLiteral("minor"), d.minor },
        { QStringLiteral("bus"), d.bus }, { QStringLiteral("type"), d.type },
        { QStringLiteral("model"), d.model }, { QStringLiteral("kname"), d.kname },
        { QStringLiteral("pkName"), d.pkName }, { QStringLiteral("removable"), d.removable } };
}

// Every thread waits at the gate until all are there, then they call in at once.
class Gate
{
public:
    explicit Gate(int count) : m_left(count) { }
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_left == 0)
            m_open.notify_all();
        else
            m_open.wait(lock, [this] { return m_left == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    int m_left;
};

QJsonArray concurrentFirstCalls(int count)
{
    Gate gate(count);
    QVector<QJsonObject> results(count);
    QList<QThread *> threads;
    for (int i = 0; i < count; ++i) {
        threads.append(QThread::create([&gate, &results, i] {
            gate.arriveAndWait();
            QJsonObject r;
            // Alternate the entry points so that different first calls race.
            if (i % 2 == 0) {
                r.insert(QStringLiteral("osName"), ComputerInfo::getOsName());
                r.insert(
                    QStringLiteral("kernel"), kernelObject(ComputerInfo::getLinuxKernelInfo()));
            } else {
                r.insert(
                    QStringLiteral("kernel"), kernelObject(ComputerInfo::getLinuxKernelInfo()));
                r.insert(QStringLiteral("osName"), ComputerInfo::getOsName());
            }
            r.insert(QStringLiteral("osVersion"), ComputerInfo::getOsVersion());
            r.insert(QStringLiteral("osType"), ComputerInfo::getOsType());
            r.insert(QStringLiteral("archName"), ComputerInfo::getCpuArchitectureName());
            r.insert(QStringLiteral("archType"), ComputerInfo::getCpuArchitectureType());
            r.insert(QStringLiteral("desktop"), ComputerInfo::getDesktopType());
            r.insert(QStringLiteral("model"), ComputerInfo::getCpuModelName());
            r.insert(QStringLiteral("uuid"), ComputerInfo::getComputerMachineBrivonUuid());
            results[i] = r;
        }));
    }
    for (QThread *t : threads)
        t->start();
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        threads.at(i)->wait();
        delete threads.at(i);
        out.append(results.at(i));
    }
    return out;
}

// The caches as they stand, read directly.
QJsonObject cacheObject()
{
    return QJsonObject { { QStringLiteral("osName"), ComputerInfo::m_osName },
        { QStringLiteral("osVersion"), ComputerInfo::m_osVersion },
        { QStringLiteral("osType"), ComputerInfo::m_osType },
        { QStringLiteral("kernel"), kernelObject(ComputerInfo::m_linuxKernelInfo) },
        { QStringLiteral("desktop"), ComputerInfo::m_desktopType },
        { QStringLiteral("cpuInfo"), ComputerInfo::m_cpuInfo },
        { QStringLiteral("model"), ComputerInfo::m_cpuModuleName },
        { QStringLiteral("implementer"), ComputerInfo::m_cpuImplementer },
        { QStringLiteral("revision"), ComputerInfo::m_cpuRevision },
        { QStringLiteral("vendor"), ComputerInfo::m_cpuVendorId },
        { QStringLiteral("archName"), ComputerInfo::m_cpuArchitectureName },
        { QStringLiteral("archType"), ComputerInfo::m_cpuArchitecture },
        { QStringLiteral("manufacturer"), ComputerInfo::m_manufacturer },
        { QStringLiteral("uuid"), ComputerInfo::m_strMachineBrivonUuid } };
}

QJsonValue answer(const QString &query)
{
    const QString name = query.section(QLatin1Char(':'), 0, 0);
    const QString arg = query.section(QLatin1Char(':'), 1);
    if (name == QLatin1String("osName"))
        return ComputerInfo::getOsName();
    if (name == QLatin1String("osVersion"))
        return ComputerInfo::getOsVersion();
    if (name == QLatin1String("osType"))
        return ComputerInfo::getOsType();
    if (name == QLatin1String("kernel"))
        return kernelObject(ComputerInfo::getLinuxKernelInfo());
    if (name == QLatin1String("desktop"))
        return ComputerInfo::getDesktopType();
    if (name == QLatin1String("desktopPath"))
        return ComputerInfo::getDesktopPath();
    if (name == QLatin1String("browser"))
        return ComputerInfo::getExistDefaultBrowser();
    if (name == QLatin1String("userName"))
        return ComputerInfo::getUserName();
    if (name == QLatin1String("linuxUserName"))
        return ComputerInfo::getLinuxUserName();
    if (name == QLatin1String("root"))
        return ComputerInfo::isRootUser();
    if (name == QLatin1String("sudo"))
        return ComputerInfo::getSudoOperator();
    if (name == QLatin1String("cpuInfo"))
        return ComputerInfo::getCpuInfo();
    if (name == QLatin1String("model"))
        return ComputerInfo::getCpuModelName();
    if (name == QLatin1String("vendor"))
        return ComputerInfo::getCpuVendorId();
    if (name == QLatin1String("archName"))
        return ComputerInfo::getCpuArchitectureName();
    if (name == QLatin1String("archType"))
        return ComputerInfo::getCpuArchitectureType();
    if (name == QLatin1String("kirin"))
        return ComputerInfo::isComputer_UOS_Kirin();
    if (name == QLatin1String("manufacturer"))
        return ComputerInfo::getManufacturer(arg);
    if (name == QLatin1String("thtf"))
        return ComputerInfo::isManufacturer_THTF(arg);
    if (name == QLatin1String("blockNames"))
        return QJsonArray::fromStringList(ComputerInfo::getBlockDeviceNames());
    if (name == QLatin1String("blockProps"))
        return QJsonArray::fromStringList(ComputerInfo::getBlockDeviceAllProperties(arg));
    if (name == QLatin1String("blockList")) {
        QJsonArray list;
        const QList<ComputerInfo::BlockDevice> devices
            = ComputerInfo::getBlockDeviceList(arg.toInt());
        for (const ComputerInfo::BlockDevice &d : devices)
            list.append(deviceObject(d));
        return list;
    }
    if (name == QLatin1String("fingerprint"))
        return ComputerInfo::getMachineIdentification_blockSerials();
    if (name == QLatin1String("makeUuid"))
        return ComputerInfo::makeMachineBrivonEnvUuid();
    if (name == QLatin1String("storedUuid"))
        return ComputerInfo::getMachineBrivonEnvUuid();
    if (name == QLatin1String("setUuid")) {
        ComputerInfo::setMachineBrivonEnvUuid(arg);
        return true;
    }
    if (name == QLatin1String("initUuid"))
        return ComputerInfo::initMachineBrivonUuid();
    if (name == QLatin1String("cachedUuid"))
        return ComputerInfo::getComputerMachineBrivonUuid();
    if (name == QLatin1String("uuidIsTheCache")) {
        // Hosts may bind the answer to a plain reference: it is the cache itself.
        QString &first = ComputerInfo::getComputerMachineBrivonUuid();
        QString &again = ComputerInfo::getComputerMachineBrivonUuid();
        return &first == &again && !first.isEmpty();
    }
    if (name == QLatin1String("execRoot"))
        return ComputerInfo::execCmdByRoot(arg);
    if (name == QLatin1String("ip"))
        return ComputerInfo::getNetInfo_ip(arg.toInt());
    if (name == QLatin1String("mac"))
        return ComputerInfo::getNetInfo_macAddress(arg.toInt());
    if (name == QLatin1String("file")) {
        QFile f(arg);
        if (!f.open(QIODevice::ReadOnly))
            return QJsonValue();
        return QString::fromUtf8(f.readAll());
    }
    if (name == QLatin1String("caches"))
        return cacheObject();
    if (name == QLatin1String("threads"))
        return concurrentFirstCalls(arg.toInt());
    return QStringLiteral("unknown query");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList queries = app.arguments().mid(1);
    QJsonObject out;
    if (queries.value(0) == QLatin1String("--namespace")) {
        queries.removeFirst();
        if (qgetenv("BRIVON_NSRUN_ACTIVE") != "1") {
            out.insert(QStringLiteral("unavailable"),
                qEnvironmentVariable("BRIVON_NSRUN_UNAVAILABLE", QStringLiteral("no namespace")));
            queries.clear();
        }
    }
    // Answers go in order under "0", "1", ... so that a query may be repeated.
    for (int i = 0; i < queries.size(); ++i)
        out.insert(QString::number(i), answer(queries.at(i)));
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}
