// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMPUTERINFO_H
#define BRIVON_COMPUTERINFO_H

/**
 * \file ComputerInfo.h
 * Machine information: CPU, distribution, kernel, desktop, user, block devices,
 * machine UUID, network identity, memory, file systems, audio, graphics, screens
 * and the diagnostics report.
 */

#include "brivon_usr_behavior_export.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// ---- records: kernel, CPU, OS, block devices, UUID ----
/**
 * The running kernel as "uname" reports it. ComputerInfo::getLinuxKernelInfo()
 * fills the process-wide object; one made by a host stays empty.
 * The numbers stay 0 until the release text has been read and begins with three
 * dot-separated numbers and a non-digit (so a bare "5.15.0" leaves them 0).
 */
class BRIVON_USR_BEHAVIOR_EXPORT LinuxKernelInfo : public QObject
{
    Q_OBJECT

public:
    /**
     * Makes an empty record.
     * \param parent the QObject parent, or none.
     */
    explicit LinuxKernelInfo(QObject *parent = nullptr);

    /// First number of the release ("6" of "6.1.0-13-amd64").
    qint32 m_major = 0;
    /// Second number of the release.
    qint32 m_minor = 0;
    /// Third number of the release.
    qint32 m_patch = 0;
    /// "uname -v": the kernel's build version text.
    QString m_kernelVersion;
    /// "uname -r": the release, such as "6.1.0-13-amd64".
    QString m_kernelRelease;
    /// "uname -s": the kernel name, "Linux".
    QString m_kernelName;
    /// A copy of m_kernelRelease.
    QString m_fullVersion;
};

/**
 * Kept for callers that check the processor before using optional instructions;
 * nothing is inspected.
 * \return always true.
 */
BRIVON_USR_BEHAVIOR_EXPORT bool SanityCheckForFeatures();

// ---- records: memory, file systems, audio, graphics ----

/** One line of the table that "df" prints; sizes in bytes (df's 1024-byte blocks times 1024). */
struct FileSystemSpaceUsage
{
    /// The file system (df's first column), such as "/dev/sda1" or "tmpfs".
    QString fileSystem;
    /// Size in bytes.
    qint64 totalSize = 0;
    /// Used bytes.
    qint64 usedSize = 0;
    /// Bytes available to unprivileged users.
    qint64 availableSize = 0;
    /// Use in percent, as df rounds it.
    int usePercent = 0;
    /// The mount point.
    QString mountedOn;
};

/**
 * The df table as it stood when the object was made. Making one runs "df" and
 * blocks for at most 3 seconds.
 */
class BRIVON_USR_BEHAVIOR_EXPORT FileSystemInfo
{
public:
    /** Runs "df" (at most 3 seconds) and keeps its table. */
    FileSystemInfo();

    /**
     * \return true when the table taken at construction holds at least one
     *         record; false when df could not run, failed or timed out.
     */
    bool isValid();
    /**
     * Runs "df" again (at most 3 seconds); the table taken at construction is
     * left as it is.
     * \return the fresh table, in df's order; empty when df failed.
     */
    QList<FileSystemSpaceUsage> getFileSystemSpaceUsageList();
    /**
     * Looks up a mount point in the table taken at construction.
     * \param mountPoint the mount point, compared exactly: a directory below a
     *        mount point, or a trailing slash, finds nothing.
     * \return the record of that mount point, or a default record (empty texts, zero sizes).
     */
    FileSystemSpaceUsage getDirSpaceUsage(const QString &mountPoint);

private:
    QList<FileSystemSpaceUsage> m_spaceUsageList;
};

/** A sound card and device; all defaults make the placeholder device, listed when none was found.
 */
struct AudioDevice
{
    /// Card number (ALSA card, or PulseAudio sink index).
    int cardIndex = 0;
    /// Card name as the tool prints it.
    QString cardName = QStringLiteral("None");
    /// Device number on the card.
    int deviceIndex = 0;
    /// Device name as the tool prints it.
    QString deviceName = QStringLiteral("None");
};

/** One PulseAudio sink of "pacmd list-sinks"; each key maps to all values seen for it, in order. */
struct AudioDvice_PacmdSink
{
    /// Whether pacmd marked the sink as the default one ("*").
    bool isDefault = false;
    /// The sink's index.
    int index = 0;
    /// The sink's top-level "key: value" lines.
    QMap<QString, QStringList> attributes;
    /// The lines of its "properties:" block ("key = value").
    QMap<QString, QStringList> properties;
    /// The lines of its "ports:" block.
    QMap<QString, QStringList> ports;
};

/** A DRM graphics adapter, /dev/dri/cardN. */
struct GraphicCard
{
    /// Not filled by ComputerInfo::getGraphicCards(); free for the host.
    QString name;
    /// The N of /dev/dri/cardN.
    int index = -1;
    /// The kernel driver, such as "amdgpu" or "i915".
    QString driver;
    /// Whether the firmware used this adapter at boot (boot_vga is 1).
    bool bootVga = false;
};

/**
 * Facts about the machine, all through static members. Many of them run external
 * tools (each says which) and block until those end; the machine UUID operations
 * write files and may ask for administrator rights through a graphical front end.
 *
 * Answers marked as cached are computed once and kept for the life of the process;
 * the public static m_ members hold those caches and are read through the operations.
 */
class BRIVON_USR_BEHAVIOR_EXPORT ComputerInfo : public QObject
{
    Q_OBJECT

public:
    // ---- enums, nested records, operations and caches ----
    /**
     * The distribution, by the first of a fixed list of name prefixes that the
     * release name (DISTRIB_ID of /etc/lsb-release, else NAME of /etc/os-release)
     * begins with, compared case-insensitively.
     */
    enum OS_TYPE {
        /// "Ubuntu".
        OS_UBUNTU = 0,
        /// "LinuxMint".
        OS_LINUXMINT = 1,
        /// "neon" (KDE neon).
        OS_NEON = 2,
        /// "elementary".
        OS_ELEMENTARY = 3,
        /// "Zorin".
        OS_ZORIN = 4,
        /// "Deepin".
        OS_DEEPIN = 5,
        /// "uos".
        OS_UOS = 7,
        /// "Kali".
        OS_KALI = 8,
        /// "Debian".
        OS_DEBIAN = 9,
        /// "emindlinux".
        OS_EMINDLINUX = 10,
        /// "ubuntukylin".
        OS_UBUNTUKYLIN = 11,
        /// "neokylin".
        OS_NEOKYLIN = 12,
        /// "KYLIN".
        OS_KYLIN = 14,
        /// "Fedora".
        OS_FEDORA = 15,
        /// "CentOS".
        OS_CENTOS = 16,
        /// "CentOSLinux".
        OS_CENTOSLINUX = 17,
        /// "archlinux".
        OS_ARCHLINUX = 18,
        /// "arch".
        OS_ARCH = 19,
        /// "Manjaro".
        OS_MANJARO = 20,
        /// "ANTERGOS".
        OS_ANTERGOS = 21,
        /// "openSUSE" (neither Leap nor Tumbleweed).
        OS_OPENSUSE = 22,
        /// "openSUSE Leap" or "openSUSELeap".
        OS_OPENSUSE_LEAP = 23,
        /// "openSUSE Tumbleweed" or "OPENSUSETUMBLEWEED".
        OS_OPENSUSE_TUMBLEWEED = 24,
        /// "Mx".
        OS_MX = 25,
        /// "Sparky".
        OS_SPARKY = 26,
        /// "NFS Desktop" or "nfsdesktop".
        OS_NFS_DESKTOP = 27,
        /// "Kubuntu".
        OS_KUBUNTU = 28,
        /// A name of none of the prefixes, or no release file at all.
        OS_UNKNOWN = 9999,
        /// Not looked at yet (the cache's value before the first query).
        OS_NOT_DETECTED = 10000
    };

    /**
     * The desktop environment, by keywords in the listing of
     * "update-alternatives --display x-session-manager"; the last keyword found
     * in the order gnome, startdde, cinnamon, mate, xfce, kde, jwm, lx decides.
     */
    enum DESKTOP_TYPE {
        /// "gnome".
        DESKTOP_GNOME = 0,
        /// "kde".
        DESKTOP_KDE = 1,
        /// "startdde" (Deepin).
        DESKTOP_DDE = 2,
        /// "mate".
        DESKTOP_MATE = 3,
        /// "cinnamon".
        DESKTOP_CINNAMON = 4,
        /// "lx" (LXDE, LXQt).
        DESKTOP_LX = 5,
        /// "xfce".
        DESKTOP_XFCE = 6,
        /// "jwm".
        DESKTOP_JWM = 7,
        /// No keyword found (asked again on the next call).
        DESKTOP_UNKNOWN = 9
    };

    /** The processor architecture, by the text of "uname -m". */
    enum CPU_ARCH_TYPE {
        /// "i686" or "x86_32".
        CPU_ARCH_X86 = 0,
        /// "x86_64".
        CPU_ARCH_X86_64 = 1,
        /// "aarch64".
        CPU_ARCH_AARCH64 = 3,
        /// Anything else, or not known yet.
        CPU_ARCH_UNKNOWN = 6
    };

    /**
     * One block device: the first 44 fields follow lsblk's columns, the rest are
     * udev properties (of "udevadm info -q property"). Only the fields with a udev
     * property are ever filled (name, kname, fsType, uuid, partType, partLabel,
     * partUuid, model, serial, type, wwn, vendor, devPath, fsUsage, fsVersion,
     * major, minor and the rest of the udev group); the others stay empty.
     */
    struct BlockDevice
    {
        /** \name lsblk columns, filled only where udev has a matching property. */
        ///@{
        /** A block-device attribute in lsblk's column order; see the table of fields. */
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
        ///@}
        /** \name udev properties (DEVPATH, ID_FS_USAGE, ID_FS_VERSION, MAJOR, ...). */
        ///@{
        /** A udev property of the device ("udevadm info -q property"); empty when udev has none. */
        QString devPath, fsUsage, fsVersion, major;
        QString minor, subsystem, tags, usecInitialized;
        QString devLinks, modelId, ata, ataSata;
        QString ataSataSignalRateGen1, bus, partTableType, partTableUuid;
        QString path, pathTag, serialShort, idType;
        QString idWwn, idWwnWithExtension, cdrom, cdromCd;
        QString cdromCdR, cdromCdRw, cdromDvd, cdromDvdR;
        QString cdromDvdRam, cdromDvdRw, driveThumb, instance;
        QString usbDriver, usbInterfaces, usbInterfaceNum, vendorId;
        ///@}
    };

    /** Makes an object without state; every operation is static. */
    ComputerInfo();

    // Every answer marked "cached" below is computed on first use and kept for the
    // life of the process; concurrent first calls from several threads wait for one
    // another, so each cache is filled once and never seen half-filled.

    // Operating system, kernel, desktop environment and user.
    /**
     * Fills the OS caches once: the release name and version (DISTRIB_ID and
     * DISTRIB_RELEASE of /etc/lsb-release, else NAME and VERSION_ID of
     * /etc/os-release, double quotes removed), the OS_TYPE, and the kernel record
     * (runs "uname -s", "uname -v" and "uname -r"). Without a release file the
     * type is OS_UNKNOWN and the kernel is not looked at. Later calls do nothing.
     */
    static void InitOsInfo();
    /** \return the distribution kind (cached; fills the OS caches first). */
    static OS_TYPE getOsType();
    /** \return the release name, such as "Debian GNU/Linux" (cached; empty without a release file).
     */
    static QString getOsName();
    /** \return a reference to the cached release version, such as "12"; empty when none was found.
     */
    static QString &getOsVersion();
    /**
     * The running kernel (cached; runs "uname" three times on the first call).
     * \return a reference to the process-wide record; all empty when no release
     *         file was found (the kernel is then not looked at).
     */
    static LinuxKernelInfo &getLinuxKernelInfo();
    /**
     * The desktop environment, from the listing of
     * "update-alternatives --display x-session-manager" (killed after 10 seconds).
     * Cached once a known keyword was seen; DESKTOP_UNKNOWN is asked again next time.
     * \return the kind; the whole listing counts, not only the current choice.
     */
    static DESKTOP_TYPE getDesktopType();
    /**
     * The user's desktop directory: XDG_DESKTOP_DIR of ~/.config/user-dirs.dirs,
     * with quotes removed and $VAR, ${VAR} and a leading "~" expanded (no shell
     * runs), else ~/Desktop when that file does not exist.
     * \return the directory, or an empty string when it does not exist.
     */
    static QString getDesktopPath();
    /** \return the fixed list of browser paths looked for, /usr/bin/browser first. */
    static QStringList getDefaultBrowsers();
    /** \return the first path of getDefaultBrowsers() at which a file exists, or an empty string.
     */
    static QString getExistDefaultBrowser();
    /**
     * \return the last component of the home directory (QDir::homePath()), which
     *         is not necessarily the account's name.
     */
    static QString getUserName();
    /** \return the login name of the real user id; empty when it has no password entry. */
    static QString getLinuxUserName();
    /** \return true when the real user id is 0. */
    static bool isRootUser();
    /**
     * The graphical front end that asks for administrator rights, tested afresh
     * on every call.
     * \return "/usr/bin/pkexec" or else "/usr/bin/kdesudo" when the file exists,
     *         else an empty string.
     */
    static QString getSudoOperator();

    // Processor; cached once non-empty (the architecture kind once known).
    /** \return the text of /proc/cpuinfo (what "cat" prints, read once), trimmed; cached once
     * non-empty. */
    static QString getCpuInfo();
    /**
     * The processor's model: "model name" or "Hardware" of /proc/cpuinfo, else
     * "Model name" of lscpu (which it runs); Phytium FT-2000A/4 is recognised by
     * its implementer and revision. Cached once non-empty.
     * \return the model name, or an empty string (asked again next time).
     */
    static QString getCpuModelName();
    /**
     * The processor's vendor: "vendor_id", "Hardware" or "Vendor ID" of
     * /proc/cpuinfo, else of lscpu (which it runs). Cached.
     * \return the vendor; when none was found, the machine UUID
     *         (getComputerMachineBrivonUuid(), which may write the UUID files),
     *         so it is never empty.
     */
    static QString getCpuVendorId();
    /** \return the output of "uname -m", trimmed, such as "x86_64"; cached once non-empty. */
    static QString getCpuArchitectureName();
    /** \return the architecture kind of getCpuArchitectureName(); cached once known. */
    static CPU_ARCH_TYPE getCpuArchitectureType();
    /**
     * The machine's manufacturer, read from a text file. Cached: once filled,
     * later calls return it whatever file they name.
     * \param filePath the file holding the manufacturer's name (such as
     *        /sys/class/dmi/id/sys_vendor).
     * \return the file's text, trimmed; empty when it cannot be read.
     */
    static QString getManufacturer(QString filePath);
    /**
     * \param filePath passed to getManufacturer().
     * \return true when the manufacturer's name contains "THTF", in any letter case.
     */
    static bool isManufacturer_THTF(QString filePath);
    /**
     * \return true on a UOS system (getOsType() is OS_UOS) whose processor model
     *         or vendor contains "Kirin" or "PANGU", in any letter case; false on
     *         any other system without looking at the processor.
     */
    static bool isComputer_UOS_Kirin();
    /** \return always an empty list; the processor is not inspected. */
    static QStringList getMissedCpuFeatures();

    // Block devices and the disk fingerprint, asked afresh on every call.
    /**
     * Lists the block devices: the names "ls /sys/block" prints, read from the
     * directory itself.
     * \return their paths, such as "/dev/sda", in the listing's order; the single
     *         path "/dev/" when the listing fails or is empty.
     */
    static QStringList getBlockDeviceNames();
    /**
     * Runs "udevadm info -q property <devicePath>" (no shell, killed after 10
     * seconds); a path without a device name ("/dev/" or empty) asks nothing.
     * \param devicePath the device, such as "/dev/sda".
     * \return the raw KEY=value lines; empty when udevadm fails, is killed or is not asked.
     */
    static QStringList getBlockDeviceAllProperties(const QString &devicePath);
    /**
     * The block devices with their udev properties (one udevadm run per device).
     * Devices without MAJOR and MINOR are never listed.
     * \param filterMask bits to drop devices: 4 loop devices, 8 USB devices; 2
     *        (removable) and 16 (partitions) test fields that udev does not fill,
     *        so they drop nothing; 0 filters nothing.
     * \return the devices in the order of getBlockDeviceNames().
     */
    static QList<BlockDevice> getBlockDeviceList(int filterMask);
    /**
     * The disk fingerprint: the SHA-224 hex digest of the serials (ID_SERIAL) of
     * the devices without loop and USB devices, in listing order, each followed
     * by a blank (the last one too). Swapping the listing order changes it.
     * \return the 56 lower-case hex digits (the digest of an empty text when no
     *         device has a serial).
     */
    static QString getMachineIdentification_blockSerials();

    // Machine UUID, kept in ~/.halvora/tolvane.cfg, /opt/brivon/.brivon/.uuid_config
    // and ~/.brivon/.uuid_config, read in that order.
    /** \return a new random UUID in braces, lower case, such as
     * "{1b4e28ba-2fa1-11d2-883f-0016d3cca427}". */
    static QString makeMachineBrivonEnvUuid();
    /**
     * Reads the stored machine UUID: the key "config/MachineEnvUuid" of
     * ~/.halvora/tolvane.cfg, else the whole of /opt/brivon/.brivon/.uuid_config,
     * else of ~/.brivon/.uuid_config.
     * \return the first non-empty one, unchecked and untrimmed, or an empty string.
     */
    static QString getMachineBrivonEnvUuid();
    /**
     * Stores the machine UUID in all three places. A missing system or user
     * file is made through execCmdByRoot() ("touch" and "chmod 666"), which may
     * show the administrator password dialog of the privileged front end and
     * blocks until it ends. Nothing is reported; a store that cannot be written
     * stays as it was.
     * \param uuid the UUID; an empty one only clears the settings key.
     */
    static void setMachineBrivonEnvUuid(QString uuid);
    /**
     * Runs a command with administrator rights through the first front end that
     * exists: /opt/brivon/usr/bin/hoistrun, /usr/bin/pkexec, /usr/bin/kdesudo.
     * The front end gets the whole command line as its one argument, unsplit; it
     * may show a password dialog. Blocks without time limit until it ends.
     * \param commandLine the command for the front end.
     * \return true when the front end ran and finished, whatever its exit code;
     *         false when there is none or it could not start.
     */
    static bool execCmdByRoot(QString commandLine);
    /**
     * Reads the stored machine UUID, or makes a new one, and writes it in upper
     * case to all three places (setMachineBrivonEnvUuid(), so possibly through the
     * privileged front end). Does not touch the cache.
     * \return the upper-case UUID, or an empty string when none could be made.
     */
    static QString initMachineBrivonUuid();
    /**
     * \return a reference to the cached machine UUID, filled by initMachineBrivonUuid()
     *         on the first call.
     */
    static QString &getComputerMachineBrivonUuid();
    /**
     * The machine's IP address: the first address of the first interface that is
     * up, running, not loopback and has an address.
     * \param unused ignored (callers pass 0).
     * \return the address as text (IPv4 dotted, or IPv6 when that comes first),
     *         or "0.0.0.0" when there is no such interface.
     */
    static QString getNetInfo_ip(const int &unused);
    /**
     * The hardware address of the first interface that is up, running and not loopback.
     * \param unused ignored (callers pass 0).
     * \return the address, such as "52:54:00:12:34:56"; the cached machine UUID
     *         when there is none, so it is never empty.
     */
    static QString getNetInfo_macAddress(const int &unused);

    // Process-wide caches, filled on first use by the operations above under a lock
    // of their own; read them through those operations.
    /// Cache of getOsName(); empty at load time.
    static QString m_osName;
    /// Cache of getOsVersion(); empty at load time.
    static QString m_osVersion;
    /// Cache of getOsType(); OS_NOT_DETECTED at load time.
    static OS_TYPE m_osType;
    /// Cache of getLinuxKernelInfo().
    static LinuxKernelInfo m_linuxKernelInfo;
    /// Cache of getDesktopType(); DESKTOP_UNKNOWN at load time.
    static DESKTOP_TYPE m_desktopType;
    /// Cache of getCpuInfo(); empty at load time.
    static QString m_cpuInfo;
    /// Cache of getCpuModelName(); empty at load time.
    static QString m_cpuModuleName;
    /// The "CPU implementer" of /proc/cpuinfo, 0 until read.
    static qint32 m_cpuImplementer;
    /// The "CPU revision" of /proc/cpuinfo, 0 until read.
    static qint32 m_cpuRevision;
    /// Cache of getCpuVendorId(); empty at load time.
    static QString m_cpuVendorId;
    /// Cache of getCpuArchitectureName(); empty at load time.
    static QString m_cpuArchitectureName;
    /// Cache of getCpuArchitectureType(); CPU_ARCH_UNKNOWN at load time.
    static CPU_ARCH_TYPE m_cpuArchitecture;
    /// Cache of getManufacturer(); empty at load time.
    static QString m_manufacturer;
    /// Cache of getComputerMachineBrivonUuid(); empty at load time.
    static QString m_strMachineBrivonUuid;

    // ---- memory, file systems, audio, graphics, screens ----
    /** Memory and swap figures of /proc/meminfo, in KiB as the kernel prints them; 0 when
     * unreadable. */
    struct BRIVON_USR_BEHAVIOR_EXPORT MemoryInfo
    {
        /** Reads /proc/meminfo into the record. */
        MemoryInfo();
        /** Reads /proc/meminfo again into the record. */
        void init();

        /// MemTotal.
        quint64 memTotal;
        /// MemFree.
        quint64 memFree;
        /// MemAvailable.
        quint64 memAvailable;
        /// Active.
        quint64 active;
        /// Inactive.
        quint64 inactive;
        /// SwapTotal.
        quint64 swapTotal;
        /// SwapFree.
        quint64 swapFree;
    };

    /** \return a fresh reading of /proc/meminfo (not cached). */
    static MemoryInfo getMemoryInfo();
    /**
     * Runs "df" and waits at most 3 seconds for it (not cached); a df still running
     * then is killed with its process group.
     * \return the mounted file systems in df's order; empty when df could not
     *         start, failed or did not end in time.
     */
    static QList<FileSystemSpaceUsage> getFileSystemSpaceUsageList();

    /**
     * The sound devices, cached: built on the first call, from
     * getAudioDeviceList_fromPacmd() on a UOS system with a Kirin processor,
     * else from getAudioDeviceList_fromArecord(). Safe from any thread.
     * \return the list; the single placeholder AudioDevice when none was found.
     */
    static QList<AudioDevice> getAudioDeviceList();
    /**
     * Rebuilds the cache from the PulseAudio sinks ("pacmd list-sinks", killed after
     * 10 seconds).
     * \return a copy of the new list; the placeholder device when pacmd is missing
     *         or lists nothing.
     */
    static QList<AudioDevice> getAudioDeviceList_fromPacmd();
    /**
     * Rebuilds the cache from the ALSA capture devices ("arecord -l", killed after
     * 5 seconds).
     * \return a copy of the new list; the placeholder device when arecord fails or
     *         lists nothing.
     */
    static QList<AudioDevice> getAudioDeviceList_fromArecord();
    /**
     * Runs "pacmd list-sinks" (killed after 10 seconds) and parses it.
     * \return one record per sink, in pacmd's order; empty when pacmd is missing.
     */
    static QList<AudioDvice_PacmdSink> getAudioPacmdSinkList();

    /**
     * The DRM adapters /dev/dri/card0, card1, ... up to the first missing number
     * (at most 16), with their drivers from /sys/dev/char/226:N (not cached).
     * \return the adapters; one without a driver link is left out.
     */
    static QList<GraphicCard> getGraphicCards();
    /**
     * Runs "lspci" (no shell; not cached; killed after 10 seconds) and takes its
     * VGA lines, the ones "lspci | grep -i vga" would print.
     * \return the text after "controller:" of each VGA line, one per line,
     *         trimmed as a whole; empty when lspci is missing.
     */
    static QString getGpuInfo();
    /** \return the output of "lshw", trimmed (killed after 60 seconds); cached once non-empty.
     * Slow. */
    static QString getHardwareInfo_lshw();
    /** \return the output of "lspci", trimmed (killed after 10 seconds); cached once non-empty.
     */
    static QString getHardwareInfo_lspci();
    /** \return the output of "glxinfo", trimmed (killed after 60 seconds); cached once
     * non-empty. Needs a display to say much. */
    static QString getGlxInfo();

    /**
     * The primary screen's geometry, cached on the first call (later screen
     * changes are not seen). GUI thread of a QGuiApplication.
     * \return the geometry, or 0,0 1024x768 when there is no primary screen.
     */
    static QRect getPrimaryScreenGeometry();
    /**
     * The primary screen's available geometry (less panels and taskbars), cached
     * on the first call. GUI thread of a QGuiApplication.
     * \return the geometry, or 0,0 1024x768 when there is no primary screen.
     */
    static QRect getAvailableScreenGeometry();
    /**
     * \return the bounding rectangle of all screens (not cached), or a null
     *         rectangle when there is no primary screen. GUI thread.
     */
    static QRect getTotalScreenGeometry();
    /** \return the primary screen's device pixel ratio, or 1.0 when there is none. GUI thread. */
    static qreal getPrimaryScreenPixelRatio();
    /**
     * The taskbar's rectangle, worked out from the difference between the
     * primary screen's geometry and its available geometry (not cached). GUI thread.
     * \return the rectangle; a screen without a panel gives one of height 0 just
     *         below the screen, no primary screen a null rectangle.
     */
    static QRect getTaskBarGeometry();
    /**
     * Where the taskbar lies, from the same difference (not cached). GUI thread.
     * \return 0 top, 1 bottom, 2 left, 3 right; 1 also when there is no panel or no screen.
     */
    static int getTaskBarOrientation();

    // Caches, filled on first use and kept for the process.
    /// Cache of getHardwareInfo_lshw().
    static QString m_hardwareInfo_lshw;
    /// Cache of getHardwareInfo_lspci().
    static QString m_hardwareInfo_lspci;
    /// Cache of getGlxInfo().
    static QString m_glxInfo;
    /// Cache of getPrimaryScreenGeometry(); null at load time.
    static QRect m_primaryScreenGeometry;
    /// Cache of getAvailableScreenGeometry(); null at load time.
    static QRect m_availableScreenGeometry;
    /// Cache of getAudioDeviceList().
    static QList<AudioDevice> m_audioDeviceList;

    // ---- diagnostics report and kernel log ----
    /**
     * Makes the diagnostics archive: runs the host program's collector script
     * (the Qt resource ":script/collect-bug-info", copied into a scratch
     * directory) with a scratch working directory and the archive path
     * "Tolvane-system-diagnostics-<yyyy-MM-dd-hh-mm-ss>.tar.gz" in QDir::tempPath(),
     * and blocks until it ends. When it fails and the user agrees in a question
     * box, runs it once more through the privileged front end (getSudoOperator()),
     * which asks for the administrator's password. Shows warning boxes on
     * failure: GUI thread of a QApplication only.
     * \return the archive path after a run that exited with 0 (the archive itself
     *         is not checked), else an empty string.
     */
    static QString generateReportFile();
    /**
     * The kernel log: /var/log/dmesg (dropped when it only says nothing has been
     * logged yet) followed by the output of "dmesg", each run waiting at most 5
     * seconds. When dmesg is refused, shows an information box and runs it again
     * through the privileged front end, which asks for the administrator's
     * password: GUI thread of a QApplication only.
     * \return the collected text, possibly empty.
     */
    static QString getLinuxDmesgLog();
};

#endif
