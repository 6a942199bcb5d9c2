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

    bool isValid() const;
    // Runs df again; the list taken at construction is left as it is.
    QList<FileSystemSpaceUsage> getFileSystemSpaceUsageList() const;
    // The record whose mount point is exactly mountPoint, or a default record.
    FileSystemSpaceUsage getDirSpaceUsage(const QString &mountPoint) const;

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

private:
    static QString m_hardwareInfo_lshw;
    static QString m_hardwareInfo_lspci;
    static QString m_glxInfo;
    static QRect m_primaryScreenGeometry;
    static QRect m_availableScreenGeometry;
    static QList<AudioDevice> m_audioDeviceList;

public:
    // ---- end [machine-info-2] ----


    // ---- diagnostics report and kernel log [report] ----
    // ---- end [report] ----
};

#endif
