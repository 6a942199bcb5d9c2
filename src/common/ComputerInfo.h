#ifndef BRIVON_COMPUTERINFO_H
#define BRIVON_COMPUTERINFO_H

#include "brivon_usr_behavior_export.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// ---- records: kernel, CPU, OS, block devices, UUID [machine-info-1] ----
// The running kernel as "uname" reports it; the numbers stay 0 until the release
// text has been read and begins with three dot-separated numbers and a non-digit.
class BRIVON_USR_BEHAVIOR_EXPORT LinuxKernelInfo : public QObject
{
    Q_OBJECT

public:
    explicit LinuxKernelInfo(QObject *parent = nullptr);

    qint32 m_major = 0;
    qint32 m_minor = 0;
    qint32 m_patch = 0;
    QString m_kernelVersion;
    QString m_kernelRelease;
    QString m_kernelName;
    QString m_fullVersion;
};

// Kept for callers that check the processor before using optional instructions;
// nothing is inspected, the answer is always true.
BRIVON_USR_BEHAVIOR_EXPORT bool SanityCheckForFeatures();
// ---- end of records [machine-info-1] ----


// ---- records: memory, file systems, audio, graphics [machine-info-2] ----

// One line of the df table; sizes in bytes.
struct FileSystemSpaceUsage
{
    QString fileSystem;
    qint64 totalSize = 0;
    qint64 usedSize = 0;
    qint64 availableSize = 0;
    int usePercent = 0;
    QString mountedOn;
};

// The df table as it stood when the object was made.
class BRIVON_USR_BEHAVIOR_EXPORT FileSystemInfo
{
public:
    FileSystemInfo();

    bool isValid();
    // Runs df again; the list taken at construction is left as it is.
    QList<FileSystemSpaceUsage> getFileSystemSpaceUsageList();
    // The record whose mount point is exactly mountPoint, or a default record.
    FileSystemSpaceUsage getDirSpaceUsage(const QString &mountPoint);

private:
    QList<FileSystemSpaceUsage> m_spaceUsageList;
};

// A sound card and device; all defaults make the placeholder device.
struct AudioDevice
{
    int cardIndex = 0;
    QString cardName = QStringLiteral("None");
    int deviceIndex = 0;
    QString deviceName = QStringLiteral("None");
};

// One PulseAudio sink of "pacmd list-sinks"; each key maps to all values seen for it.
struct AudioDvice_PacmdSink
{
    bool isDefault = false;
    int index = 0;
    QMap<QString, QStringList> attributes;
    QMap<QString, QStringList> properties;
    QMap<QString, QStringList> ports;
};

// A DRM graphics adapter, /dev/dri/card<index>.
struct GraphicCard
{
    QString name;
    int index = -1;
    QString driver;
    bool bootVga = false;
};

// ---- end of records [machine-info-2] ----


class BRIVON_USR_BEHAVIOR_EXPORT ComputerInfo : public QObject
{
    Q_OBJECT

public:
    // ---- enums, nested records, operations and caches [machine-info-1] ----
    enum OS_TYPE {
        OS_UBUNTU = 0,
        OS_LINUXMINT = 1,
        OS_NEON = 2,
        OS_ELEMENTARY = 3,
        OS_ZORIN = 4,
        OS_DEEPIN = 5,
        OS_UOS = 7,
        OS_KALI = 8,
        OS_DEBIAN = 9,
        OS_EMINDLINUX = 10,
        OS_UBUNTUKYLIN = 11,
        OS_NEOKYLIN = 12,
        OS_KYLIN = 14,
        OS_FEDORA = 15,
        OS_CENTOS = 16,
        OS_CENTOSLINUX = 17,
        OS_ARCHLINUX = 18,
        OS_ARCH = 19,
        OS_MANJARO = 20,
        OS_ANTERGOS = 21,
        OS_OPENSUSE = 22,
        OS_OPENSUSE_LEAP = 23,
        OS_OPENSUSE_TUMBLEWEED = 24,
        OS_MX = 25,
        OS_SPARKY = 26,
        OS_NFS_DESKTOP = 27,
        OS_KUBUNTU = 28,
        OS_UNKNOWN = 9999,
        OS_NOT_DETECTED = 10000
    };

    enum DESKTOP_TYPE {
        DESKTOP_GNOME = 0,
        DESKTOP_KDE = 1,
        DESKTOP_DDE = 2,
        DESKTOP_MATE = 3,
        DESKTOP_CINNAMON = 4,
        DESKTOP_LX = 5,
        DESKTOP_XFCE = 6,
        DESKTOP_JWM = 7,
        DESKTOP_UNKNOWN = 9
    };

    enum CPU_ARCH_TYPE {
        CPU_ARCH_X86 = 0,
        CPU_ARCH_X86_64 = 1,
        CPU_ARCH_AARCH64 = 3,
        CPU_ARCH_UNKNOWN = 6
    };

    // One block device: the first 44 fields follow lsblk's columns, the rest are udev
    // properties. Only the fields with a udev property are ever filled.
    struct BlockDevice
    {
        QString name, kname, majMin, fsType;
        QString mountPoint, label, uuid, partType;
        QString partLabel, partUuid, partFlags, readAhead;
        QString readOnly, removable, hotplug, model;
        QString serial, size, state, owner;
        QString group, mode, alignment, minIo;
        QString optIo, phySec, logSec, rotational;
        QString scheduler, rqSize, type, discAlignment;
        QString discGranularity, discMax, discZero, writeSame;
        QString wwn, rand, pkName, hctl;
        QString tran, subsystems, rev, vendor;
        QString devPath, fsUsage, fsVersion, major;
        QString minor, subsystem, tags, usecInitialized;
        QString devLinks, modelId, ata, ataSata;
        QString ataSataSignalRateGen1, bus, partTableType, partTableUuid;
        QString path, pathTag, serialShort, idType;
        QString idWwn, idWwnWithExtension, cdrom, cdromCd;
        QString cdromCdR, cdromCdRw, cdromDvd, cdromDvdR;
        QString cdromDvdRam, cdromDvdRw, driveThumb, instance;
        QString usbDriver, usbInterfaces, usbInterfaceNum, vendorId;
    };

    ComputerInfo();

    // Every answer marked "cached" below is computed on first use and kept for the
    // life of the process; concurrent first calls from several threads wait for one
    // another, so each cache is filled once and never seen half-filled.

    // Operating system, kernel, desktop environment and user. The OS records are
    // cached (also when no release file was found); the desktop kind is cached once a
    // known session manager was seen; the rest is computed on every call.
    static void InitOsInfo();
    static OS_TYPE getOsType();
    static QString getOsName();
    static QString &getOsVersion();
    static LinuxKernelInfo &getLinuxKernelInfo();
    static DESKTOP_TYPE getDesktopType();
    static QString getDesktopPath();
    static QStringList getDefaultBrowsers();
    static QString getExistDefaultBrowser();
    static QString getUserName();
    static QString getLinuxUserName();
    static bool isRootUser();
    static QString getSudoOperator();

    // Processor; cached once non-empty (the architecture kind once known). The vendor
    // falls back to the machine UUID, so it is never empty.
    static QString getCpuInfo();
    static QString getCpuModelName();
    static QString getCpuVendorId();
    static QString getCpuArchitectureName();
    static CPU_ARCH_TYPE getCpuArchitectureType();
    static QString getManufacturer(QString filePath);
    static bool isManufacturer_THTF(QString filePath);
    static bool isComputer_UOS_Kirin();
    static QStringList getMissedCpuFeatures();

    // Block devices and the disk fingerprint, asked afresh on every call. Filter
    // mask bits: 4 drops loop devices, 8 USB devices; 2 (removable) and 16 (partitions)
    // test fields that udev does not fill, so they drop nothing; 0 filters nothing.
    // Devices without MAJOR and MINOR are never listed.
    // The fingerprint is the SHA-224 hex digest of the serials, each followed by a blank.
    static QStringList getBlockDeviceNames();
    static QStringList getBlockDeviceAllProperties(const QString &devicePath);
    static QList<BlockDevice> getBlockDeviceList(int filterMask);
    static QString getMachineIdentification_blockSerials();

    // Machine UUID, kept in ~/.halvora/tolvane.cfg, /opt/brivon/.brivon/.uuid_config
    // and ~/.brivon/.uuid_config, read in that order; initMachineBrivonUuid writes it,
    // upper case, to all three. execCmdByRoot hands the whole command line, unsplit, to
    // the first privileged front end found. The network operations ignore their
    // argument; the MAC address falls back to the machine UUID.
    static QString makeMachineBrivonEnvUuid();
    static QString getMachineBrivonEnvUuid();
    static void setMachineBrivonEnvUuid(QString uuid);
    static bool execCmdByRoot(QString commandLine);
    static QString initMachineBrivonUuid();
    static QString &getComputerMachineBrivonUuid();
    static QString getNetInfo_ip(const int &unused);
    static QString getNetInfo_macAddress(const int &unused);

    // Process-wide caches with their load-time values (empty, OS_NOT_DETECTED,
    // DESKTOP_UNKNOWN, CPU_ARCH_UNKNOWN, 0), filled on first use by the operations
    // above under a lock of their own; read them through those operations.
    static QString m_osName;
    static QString m_osVersion;
    static OS_TYPE m_osType;
    static LinuxKernelInfo m_linuxKernelInfo;
    static DESKTOP_TYPE m_desktopType;
    static QString m_cpuInfo;
    static QString m_cpuModuleName;
    static qint32 m_cpuImplementer;
    static qint32 m_cpuRevision;
    static QString m_cpuVendorId;
    static QString m_cpuArchitectureName;
    static CPU_ARCH_TYPE m_cpuArchitecture;
    static QString m_manufacturer;
    static QString m_strMachineBrivonUuid;
    // ---- end [machine-info-1] ----


    // ---- memory, file systems, audio, graphics, screens [machine-info-2] ----
    // Memory and swap figures of /proc/meminfo, in KiB as the kernel prints them.
    struct BRIVON_USR_BEHAVIOR_EXPORT MemoryInfo
    {
        MemoryInfo();
        // Reads /proc/meminfo again into the record.
        void init();

        quint64 memTotal;
        quint64 memFree;
        quint64 memAvailable;
        quint64 active;
        quint64 inactive;
        quint64 swapTotal;
        quint64 swapFree;
    };

    static MemoryInfo getMemoryInfo();
    static QList<FileSystemSpaceUsage> getFileSystemSpaceUsageList();

    static QList<AudioDevice> getAudioDeviceList();
    static QList<AudioDevice> getAudioDeviceList_fromPacmd();
    static QList<AudioDevice> getAudioDeviceList_fromArecord();
    static QList<AudioDvice_PacmdSink> getAudioPacmdSinkList();

    static QList<GraphicCard> getGraphicCards();
    static QString getGpuInfo();
    static QString getHardwareInfo_lshw();
    static QString getHardwareInfo_lspci();
    static QString getGlxInfo();

    static QRect getPrimaryScreenGeometry();
    static QRect getAvailableScreenGeometry();
    static QRect getTotalScreenGeometry();
    static qreal getPrimaryScreenPixelRatio();
    static QRect getTaskBarGeometry();
    static int getTaskBarOrientation();

    // Caches, filled on first use and kept for the process.
    static QString m_hardwareInfo_lshw;
    static QString m_hardwareInfo_lspci;
    static QString m_glxInfo;
    static QRect m_primaryScreenGeometry;
    static QRect m_availableScreenGeometry;
    static QList<AudioDevice> m_audioDeviceList;

    // ---- end [machine-info-2] ----


    // ---- diagnostics report and kernel log [report] ----
    // Runs the host program's collector script (the Qt resource
    // ":script/collect-bug-info") with a scratch working directory and the archive
    // path "Tolvane-system-diagnostics-<yyyy-MM-dd-hh-mm-ss>.tar.gz" in
    // QDir::tempPath(); on failure, and if the user agrees, once more through the
    // privilege front end. Returns the archive path after a run that exited with 0,
    // else an empty string. Shows message boxes: GUI thread only.
    static QString generateReportFile();
    // The boot log (/var/log/dmesg) followed by the output of dmesg, run through the
    // privilege front end when refused. Shows a message box then: GUI thread only.
    static QString getLinuxDmesgLog();
    // ---- end [report] ----
};

#endif
