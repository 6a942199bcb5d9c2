// SPDX-License-Identifier: LGPL-2.1-or-later
// The pins of one public header per translation unit: the build compiles this
// file once per header with API_SURFACE_<HEADER> defined, so that each part
// sees only its own header and proves that the header is complete on its own.
#include "api_surface.h"

#if defined(API_SURFACE_USERBEHAVIORMANAGER)
#include <UserBehaviorManager.h>

// ---- Recorder ---------------------------------------------------------------

void pinUserBehaviorManager()
{
    static_assert(std::is_base_of<QObject, UserBehaviorManager>::value, "");
    static_assert(std::is_base_of<IUserBehaviorInterface, UserBehaviorInterface>::value, "");
    static_assert(std::is_base_of<QThread, UserBehaviorInterface>::value, "");
    static_assert(std::is_abstract<IUserBehaviorInterface>::value, "");
    static_assert(std::is_abstract<UsrBehv_Event>::value, "");
    static_assert(std::has_virtual_destructor<IUserBehaviorInterface>::value, "");
    static_assert(std::has_virtual_destructor<UsrBehv_Event>::value, "");
    static_assert(std::is_default_constructible<UserBehaviorManager>::value, "");
    static_assert(std::is_default_constructible<UserBehaviorInterface>::value, "");

    PIN(&UserBehaviorManager::getInstance, UserBehaviorManager * (*)());
    PIN(&UserBehaviorManager::getInterface, UserBehaviorInterface * (UserBehaviorManager::*)());
    PIN(&UserBehaviorManager::getCommonInterface,
        UserBehaviorInterface * (UserBehaviorManager::*)());
    PIN(&UserBehaviorManager::m_pInstance, UserBehaviorManager **);

    PIN(&IUserBehaviorInterface::pushEvent, void(IUserBehaviorInterface::*)(UsrBehv_Event *));
    PIN(&IUserBehaviorInterface::getStoreDataDir, QString & (IUserBehaviorInterface::*)());
    PIN(&IUserBehaviorInterface::getClUsrBhvExecFilePath, QString & (IUserBehaviorInterface::*)());
    PIN(&IUserBehaviorInterface::getUserBehavior,
        BrivonUserBehavior * (IUserBehaviorInterface::*)());

    PIN(&UserBehaviorInterface::pushEvent, void(UserBehaviorInterface::*)(UsrBehv_Event *));
    PIN(&UserBehaviorInterface::getStoreDataDir, QString & (UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::getClUsrBhvExecFilePath, QString & (UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::getUserBehavior, BrivonUserBehavior * (UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::setStoreDirPath, void(UserBehaviorInterface::*)(const QString &));
    PIN(&UserBehaviorInterface::generateEventFileName, QString(UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::getCommonInfoFileName, QString(UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::touchCommonInfoFile, void(UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::getCommonInfo, QString(UserBehaviorInterface::*)(const QString &));
    PIN(&UserBehaviorInterface::setCommonInfo,
        void(UserBehaviorInterface::*)(const QString &, const QString &));
    PIN(&UserBehaviorInterface::run, void(UserBehaviorInterface::*)());
    PIN(&UserBehaviorInterface::flush, bool(UserBehaviorInterface::*)(int));
    PIN(&UserBehaviorInterface::eventCounters, UsrBehv_EventCounters(UserBehaviorInterface::*)());

    // The counters: eight 64-bit counts, in this order (new ones only at the end).
    static_assert(std::is_standard_layout<UsrBehv_EventCounters>::value, "");
    static_assert(sizeof(UsrBehv_EventCounters) == 8 * sizeof(quint64), "");
    PIN(&UsrBehv_EventCounters::written, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedAtTeardown, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedWriteError, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedUnsafeDirectory, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedTooLarge, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedRecordingOff, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedQueueFull, quint64 UsrBehv_EventCounters::*);
    PIN(&UsrBehv_EventCounters::droppedEventError, quint64 UsrBehv_EventCounters::*);
    static_assert(offsetof(UsrBehv_EventCounters, written) == 0, "");
    static_assert(
        offsetof(UsrBehv_EventCounters, droppedUnsafeDirectory) == 3 * sizeof(quint64), "");
    static_assert(offsetof(UsrBehv_EventCounters, droppedTooLarge) == 4 * sizeof(quint64), "");
    static_assert(offsetof(UsrBehv_EventCounters, droppedRecordingOff) == 5 * sizeof(quint64), "");
    static_assert(offsetof(UsrBehv_EventCounters, droppedQueueFull) == 6 * sizeof(quint64), "");
    static_assert(offsetof(UsrBehv_EventCounters, droppedEventError) == 7 * sizeof(quint64), "");

    // The three data members and the second pure operation are named by the
    // library, not fixed by the documented form; only their kinds are pinned.
    PIN(&UsrBehv_Event::toJsonObject, QJsonObject(UsrBehv_Event::*)() const);
    PIN(&UsrBehv_Event::saveToEventFile, bool(UsrBehv_Event::*)(const QString &) const);
    PIN(&UsrBehv_Event::fromJsonObject, bool(UsrBehv_Event::*)(const QJsonObject &));
    PIN(&UsrBehv_Event::m_eventId, QString UsrBehv_Event::*);
    PIN(&UsrBehv_Event::m_eventName, QString UsrBehv_Event::*);
    PIN(&UsrBehv_Event::m_eventTime, QString UsrBehv_Event::*);
}
#endif

#if defined(API_SURFACE_BRIVONUSERBEHAVIOR)
#include <BrivonUserBehavior.h>

// The static_asserts are settled while compiling. What remains at run time is a series of calls to
// keep, so calling this function neither creates a BrivonUserBehavior nor runs any of its code.
void pinBrivonUserBehavior()
{
    // Common-info record: 25 strings in the order of their keys.
    static_assert(isValueRecord<UsrBehv_CommonInfo>(), "");
    // Standard layout is what makes offsetof well defined for this record, so the position checks
    // below depend on it. Mixing public and private fields, or adding a virtual function, would
    // end it.
    static_assert(std::is_standard_layout<UsrBehv_CommonInfo>::value, "");
    // With an 8-byte QString this is 200 bytes. The indices below run from 0 to 24, so the size
    // and the offsets together leave no room for an extra member before, between or after the
    // listed ones.
    static_assert(sizeof(UsrBehv_CommonInfo) == 25 * sizeof(QString), "");
// Ties one field to its type and its slot. COMMON_INFO_FIELD(3, oemsType) requires a QString
// member at 3 * sizeof(QString), which is byte 24 when a QString takes 8 bytes. The last line has
// no semicolon because the place of use supplies it.
#define COMMON_INFO_FIELD(index, field)                                                            \
    PIN(&UsrBehv_CommonInfo::field, QString UsrBehv_CommonInfo::*);                                \
    static_assert(offsetof(UsrBehv_CommonInfo, field) == (index) * sizeof(QString), #field)
    // The indices are written out and not counted, so swapping two members in the header fails
    // with the name of the misplaced field as the message. To add a field, extend this list and
    // raise the 25 in the size check with it.
    COMMON_INFO_FIELD(0, ip);
    COMMON_INFO_FIELD(1, username);
    COMMON_INFO_FIELD(2, oems);
    COMMON_INFO_FIELD(3, oemsType);
    COMMON_INFO_FIELD(4, cpu);
    COMMON_INFO_FIELD(5, cpuType);
    COMMON_INFO_FIELD(6, architecture);
    COMMON_INFO_FIELD(7, os);
    COMMON_INFO_FIELD(8, osVersion);
    COMMON_INFO_FIELD(9, brivonBigVersion);
    COMMON_INFO_FIELD(10, brivonSmallVersion);
    COMMON_INFO_FIELD(11, operators);
    COMMON_INFO_FIELD(12, networkType);
    COMMON_INFO_FIELD(13, country);
    COMMON_INFO_FIELD(14, province);
    COMMON_INFO_FIELD(15, city);
    COMMON_INFO_FIELD(16, macAddress);
    COMMON_INFO_FIELD(17, hardDiskHash);
    COMMON_INFO_FIELD(18, gpuType);
    COMMON_INFO_FIELD(19, CPUID);
    COMMON_INFO_FIELD(20, mainboard);
    COMMON_INFO_FIELD(21, memory);
    COMMON_INFO_FIELD(22, userid);
    COMMON_INFO_FIELD(23, UUID);
    COMMON_INFO_FIELD(24, WindowSize);
#undef COMMON_INFO_FIELD
    // Whether the two conversions are const is left open; hosts link against
    // the library's non-const members.
    PIN(&UsrBehv_CommonInfo::toMap, QMap<QString, QString>(UsrBehv_CommonInfo::*)());
    // Conversion results are returned by value, so the return types must be complete once the
    // header is included.
    PIN(&UsrBehv_CommonInfo::toJsonObject, QJsonObject(UsrBehv_CommonInfo::*)());

    // Without virtual functions the object carries no vtable pointer. Adding the first one would
    // change the size and layout that already built hosts rely on.
    static_assert(!std::is_polymorphic<BrivonUserBehavior>::value, "");
    // The trait accepts an explicit constructor as well as an implicit one, and one taking the
    // record by value as well as by reference. A constructor has no address, so PIN cannot be used
    // for it.
    static_assert(std::is_constructible<BrivonUserBehavior, const UsrBehv_CommonInfo &>::value, "");
    PIN(&BrivonUserBehavior::resetEvents, void(BrivonUserBehavior::*)());
    PIN(&BrivonUserBehavior::toJsonDocument, QJsonDocument(BrivonUserBehavior::*)());
}
#endif

#if defined(API_SURFACE_BRIVONCOMMONSETTING)
#include <BrivonCommonSetting.h>

void pinBrivonCommonSetting()
{
    // The class must stay free of virtual functions, which would add a vtable pointer to objects
    // that hosts create themselves.
    static_assert(!std::is_polymorphic<BrivonCommonSetting>::value, "");
    static_assert(std::is_default_constructible<BrivonCommonSetting>::value, "");
    // Both parameters belong to the type even if the header gives one of them a default, so a host
    // may rely on the two-argument form.
    PIN(&BrivonCommonSetting::getProperty,
        QVariant(BrivonCommonSetting::*)(const QString &, const QString &));
    PIN(&BrivonCommonSetting::getBrivonInstallVersion, QString(BrivonCommonSetting::*)());
}
#endif

#if defined(API_SURFACE_DEPLOYPATHSET)
#include <DeployPathSet.h>

void pinDeployPathSet()
{
    // A plain function pointer type fits a static member function and a namespace function alike.
    // These pins therefore fix the qualified names and signatures, not whether DeployPathSet is a
    // class or a namespace.
    PIN(&DeployPathSet::brivonAppInstallPath, QString(*)());
    PIN(&DeployPathSet::brivonAppLogDirPath, QString(*)());
    PIN(&DeployPathSet::brivonAppBinDirPath, QString(*)());
    PIN(&DeployPathSet::getPathBrivonExplorer, QString(*)());
    PIN(&DeployPathSet::getPathBrivonUI, QString(*)());
    // These are variables at global scope. The pointer type is to a plain QString, so making one
    // of them const would turn its address into const QString * and fail.
    PIN(&g_brivonAppInstallDir, QString *);
    PIN(&g_brivonAppLogDir, QString *);
    PIN(&g_brivonAppBinDir, QString *);
    PIN(&g_brivonAppExplorerDir, QString *);
    PIN(&g_brivonAppBrivonUIDir, QString *);
}
#endif

#if defined(API_SURFACE_COMPUTERINFO)
#include <ComputerInfo.h>

using BlockDevice = ComputerInfo::BlockDevice;
// The comma belongs to the macro, since the entries of the field list are separated by nothing but
// spaces. The expansion becomes offsetof(BlockDevice, name), offsetof(BlockDevice, kname), and so
// on, and the comma after the last entry is legal in a braced initialiser.
#define BLOCK_DEVICE_OFFSET(field) offsetof(BlockDevice, field),
// The length is deduced from the list and not written down, so the number of entries can be
// compared with the expected count later. The array is constexpr because static_assert reads it
// through the function below.
constexpr std::size_t blockDeviceOffsets[] = { BLOCK_DEVICE_FIELDS(BLOCK_DEVICE_OFFSET) };
#undef BLOCK_DEVICE_OFFSET

// Evaluated by the compiler, which needs C++14 because of the loop in a constexpr function. It
// compares the order in the hand-kept list with the real layout: entry i has to start at i times
// the size of a QString.
constexpr bool blockDeviceFieldsInOrder()
{
    for (std::size_t i = 0; i < sizeof blockDeviceOffsets / sizeof *blockDeviceOffsets; ++i) {
        // With an 8-byte QString, kname (i = 1) must sit at byte 8 and vendorId (i = 79) at byte
        // 632. If model and serial traded places in the header, the test would already fail at i =
        // 15, where offset 128 would be found instead of 120.
        if (blockDeviceOffsets[i] != i * sizeof(QString))
            return false;
    }
    // A true result covers just the entries that are in the list. A shortened list would pass as
    // well, so the checks on count and record size in pinComputerInfo are needed beside it.
    return true;
}

void pinComputerInfo()
{
    // QObject forbids copying, so ComputerInfo and LinuxKernelInfo cannot be treated as value
    // records, and isValueRecord is not asked of them.
    static_assert(std::is_base_of<QObject, ComputerInfo>::value, "");
    static_assert(std::is_default_constructible<ComputerInfo>::value, "");
    static_assert(std::is_base_of<QObject, LinuxKernelInfo>::value, "");

    // Enums, each 32 bits wide.
    static_assert(sizeof(ComputerInfo::OS_TYPE) == 4, "");
    // Hosts compile the width of an enum into their own calls and into their access to the static
    // members of these types. A smaller underlying type would leave the enumerator values intact
    // and still break them.
    static_assert(sizeof(ComputerInfo::DESKTOP_TYPE) == 4, "");
    static_assert(sizeof(ComputerInfo::CPU_ARCH_TYPE) == 4, "");
    // The numbers matter because hosts have them compiled in. The pinned values go from 1 to 3 and
    // from 3 to 6, so closing the gaps in the header would renumber the later names and fail here.
    PIN_ENUM(ComputerInfo::CPU_ARCH_X86, 0);
    PIN_ENUM(ComputerInfo::CPU_ARCH_X86_64, 1);
    PIN_ENUM(ComputerInfo::CPU_ARCH_AARCH64, 3);
    PIN_ENUM(ComputerInfo::CPU_ARCH_UNKNOWN, 6);
    // Values 6 and 13 are skipped in this list, and the numbering has to keep those gaps. An
    // enumerator inserted without a value of its own shifts the implicit ones after it: placed
    // behind OS_NEON, it would take 3 and push OS_ELEMENTARY to 4.
    PIN_ENUM(ComputerInfo::OS_UBUNTU, 0);
    PIN_ENUM(ComputerInfo::OS_LINUXMINT, 1);
    PIN_ENUM(ComputerInfo::OS_NEON, 2);
    PIN_ENUM(ComputerInfo::OS_ELEMENTARY, 3);
    PIN_ENUM(ComputerInfo::OS_ZORIN, 4);
    PIN_ENUM(ComputerInfo::OS_DEEPIN, 5);
    PIN_ENUM(ComputerInfo::OS_UOS, 7);
    PIN_ENUM(ComputerInfo::OS_KALI, 8);
    PIN_ENUM(ComputerInfo::OS_DEBIAN, 9);
    PIN_ENUM(ComputerInfo::OS_EMINDLINUX, 10);
    PIN_ENUM(ComputerInfo::OS_UBUNTUKYLIN, 11);
    PIN_ENUM(ComputerInfo::OS_NEOKYLIN, 12);
    PIN_ENUM(ComputerInfo::OS_KYLIN, 14);
    PIN_ENUM(ComputerInfo::OS_FEDORA, 15);
    PIN_ENUM(ComputerInfo::OS_CENTOS, 16);
    PIN_ENUM(ComputerInfo::OS_CENTOSLINUX, 17);
    PIN_ENUM(ComputerInfo::OS_ARCHLINUX, 18);
    PIN_ENUM(ComputerInfo::OS_ARCH, 19);
    PIN_ENUM(ComputerInfo::OS_MANJARO, 20);
    PIN_ENUM(ComputerInfo::OS_ANTERGOS, 21);
    PIN_ENUM(ComputerInfo::OS_OPENSUSE, 22);
    PIN_ENUM(ComputerInfo::OS_OPENSUSE_LEAP, 23);
    PIN_ENUM(ComputerInfo::OS_OPENSUSE_TUMBLEWEED, 24);
    PIN_ENUM(ComputerInfo::OS_MX, 25);
    PIN_ENUM(ComputerInfo::OS_SPARKY, 26);
    PIN_ENUM(ComputerInfo::OS_NFS_DESKTOP, 27);
    PIN_ENUM(ComputerInfo::OS_KUBUNTU, 28);
    // These two lie far above the last listed system at 28, so further systems can be appended
    // without moving them. They are separate values, and a host can tell one state from the other.
    PIN_ENUM(ComputerInfo::OS_UNKNOWN, 9999);
    PIN_ENUM(ComputerInfo::OS_NOT_DETECTED, 10000);
    PIN_ENUM(ComputerInfo::DESKTOP_GNOME, 0);
    PIN_ENUM(ComputerInfo::DESKTOP_KDE, 1);
    PIN_ENUM(ComputerInfo::DESKTOP_DDE, 2);
    PIN_ENUM(ComputerInfo::DESKTOP_MATE, 3);
    PIN_ENUM(ComputerInfo::DESKTOP_CINNAMON, 4);
    PIN_ENUM(ComputerInfo::DESKTOP_LX, 5);
    PIN_ENUM(ComputerInfo::DESKTOP_XFCE, 6);
    PIN_ENUM(ComputerInfo::DESKTOP_JWM, 7);
    // The value is 9 and not 8, although DESKTOP_JWM is 7, so it cannot be left to simple counting
    // from the names listed here.
    PIN_ENUM(ComputerInfo::DESKTOP_UNKNOWN, 9);

    // CPU.
    PIN(&ComputerInfo::getCpuInfo, QString(*)());
    PIN(&ComputerInfo::getCpuModelName, QString(*)());
    PIN(&ComputerInfo::getCpuVendorId, QString(*)());
    PIN(&ComputerInfo::getCpuArchitectureName, QString(*)());
    // The result is the nested enum itself. Returning a plain int would look the same to many
    // callers but is a different type and fails.
    PIN(&ComputerInfo::getCpuArchitectureType, ComputerInfo::CPU_ARCH_TYPE(*)());
    // Passing the QString by value is part of the signature. Changing it to const QString & keeps
    // source code compiling but gives the function another mangled name, so hosts that are already
    // built would no longer find it.
    PIN(&ComputerInfo::getManufacturer, QString(*)(QString));
    PIN(&ComputerInfo::isManufacturer_THTF, bool (*)(QString));
    PIN(&ComputerInfo::isComputer_UOS_Kirin, bool (*)());
    PIN(&ComputerInfo::getMissedCpuFeatures, QStringList(*)());
    // This one is a free function in the global namespace, not a member of ComputerInfo, and it
    // has to be declared by the same header.
    PIN(&SanityCheckForFeatures, bool (*)());

    // Operating system, desktop, user.
    PIN(&ComputerInfo::InitOsInfo, void (*)());
    PIN(&ComputerInfo::getOsType, ComputerInfo::OS_TYPE(*)());
    PIN(&ComputerInfo::getOsName, QString(*)());
    PIN(&ComputerInfo::getOsVersion, QString & (*)());
    // LinuxKernelInfo derives from QObject and cannot be copied, so it is handed out by reference.
    // Like the reference returned by getOsVersion, it is not const, and a caller can modify the
    // object behind it.
    PIN(&ComputerInfo::getLinuxKernelInfo, LinuxKernelInfo & (*)());
    PIN(&ComputerInfo::getDesktopType, ComputerInfo::DESKTOP_TYPE(*)());
    PIN(&ComputerInfo::getDesktopPath, QString(*)());
    PIN(&ComputerInfo::getDefaultBrowsers, QStringList(*)());
    PIN(&ComputerInfo::getExistDefaultBrowser, QString(*)());
    PIN(&ComputerInfo::getUserName, QString(*)());
    PIN(&ComputerInfo::getLinuxUserName, QString(*)());
    PIN(&ComputerInfo::isRootUser, bool (*)());
    PIN(&ComputerInfo::getSudoOperator, QString(*)());

    // The kernel record; its constructor's form is the library's own choice.
    PIN(&LinuxKernelInfo::m_major, qint32 LinuxKernelInfo::*);
    // The version numbers are pinned as signed 32-bit integers. A switch to unsigned or to a wider
    // type changes the member pointer type and stops the build.
    PIN(&LinuxKernelInfo::m_minor, qint32 LinuxKernelInfo::*);
    PIN(&LinuxKernelInfo::m_patch, qint32 LinuxKernelInfo::*);
    PIN(&LinuxKernelInfo::m_kernelVersion, QString LinuxKernelInfo::*);
    PIN(&LinuxKernelInfo::m_kernelRelease, QString LinuxKernelInfo::*);
    PIN(&LinuxKernelInfo::m_kernelName, QString LinuxKernelInfo::*);
    PIN(&LinuxKernelInfo::m_fullVersion, QString LinuxKernelInfo::*);

    // Process-wide caches.
    PIN(&ComputerInfo::m_osName, QString *);
    // Each of these is a static member, as its address is a plain pointer and not a pointer to
    // member. They must stay public, non-const and defined in the library, because a host can read
    // or write them directly.
    PIN(&ComputerInfo::m_osVersion, QString *);
    PIN(&ComputerInfo::m_osType, ComputerInfo::OS_TYPE *);
    PIN(&ComputerInfo::m_linuxKernelInfo, LinuxKernelInfo *);
    PIN(&ComputerInfo::m_desktopType, ComputerInfo::DESKTOP_TYPE *);
    PIN(&ComputerInfo::m_cpuInfo, QString *);
    PIN(&ComputerInfo::m_cpuModuleName, QString *);
    PIN(&ComputerInfo::m_cpuImplementer, qint32 *);
    // This and the implementer number are integers, while the other CPU texts are strings; the
    // pointer types keep the two kinds apart.
    PIN(&ComputerInfo::m_cpuRevision, qint32 *);
    PIN(&ComputerInfo::m_cpuVendorId, QString *);
    PIN(&ComputerInfo::m_cpuArchitectureName, QString *);
    PIN(&ComputerInfo::m_cpuArchitecture, ComputerInfo::CPU_ARCH_TYPE *);
    PIN(&ComputerInfo::m_manufacturer, QString *);
    PIN(&ComputerInfo::m_hardwareInfo_lshw, QString *);
    PIN(&ComputerInfo::m_hardwareInfo_lspci, QString *);
    PIN(&ComputerInfo::m_glxInfo, QString *);
    PIN(&ComputerInfo::m_primaryScreenGeometry, QRect *);
    PIN(&ComputerInfo::m_availableScreenGeometry, QRect *);
    // The element type AudioDevice is declared outside ComputerInfo, unlike the nested
    // BlockDevice, and the list type depends on that placement.
    PIN(&ComputerInfo::m_audioDeviceList, QList<AudioDevice> *);
    PIN(&ComputerInfo::m_strMachineBrivonUuid, QString *);

    // Block devices.
    static_assert(isValueRecord<BlockDevice>(), "");
    static_assert(std::is_standard_layout<BlockDevice>::value, "");
    // The size, the entry count and the order check work as a set. If the record has room for
    // exactly 80 strings, the list names 80 fields and entry i sits in slot i, then the list and
    // the record match with nothing left over. A new field means changing the list and both
    // numbers.
    static_assert(sizeof(BlockDevice) == 80 * sizeof(QString), "");
    static_assert(sizeof blockDeviceOffsets / sizeof *blockDeviceOffsets == 80, "");
    static_assert(blockDeviceFieldsInOrder(), "block-device fields out of order");
// The semicolon is part of this macro for the same reason as the comma in the offset macro: the
// list puts no separator between its entries. The one list thus drives both the layout check and
// the type check, and they cannot drift apart.
#define BLOCK_DEVICE_PIN(field) PIN(&BlockDevice::field, QString BlockDevice::*);
    BLOCK_DEVICE_FIELDS(BLOCK_DEVICE_PIN)
#undef BLOCK_DEVICE_PIN
    PIN(&ComputerInfo::getBlockDeviceNames, QStringList(*)());
    PIN(&ComputerInfo::getBlockDeviceAllProperties, QStringList(*)(const QString &));
    // The list is returned by value, so BlockDevice has to be complete and copyable, which the
    // isValueRecord check has already required.
    PIN(&ComputerInfo::getBlockDeviceList, QList<BlockDevice>(*)(int));
    PIN(&ComputerInfo::getMachineIdentification_blockSerials, QString(*)());

    // Machine UUID and network identity.
    PIN(&ComputerInfo::makeMachineBrivonEnvUuid, QString(*)());
    PIN(&ComputerInfo::getMachineBrivonEnvUuid, QString(*)());
    PIN(&ComputerInfo::setMachineBrivonEnvUuid, void (*)(QString));
    PIN(&ComputerInfo::execCmdByRoot, bool (*)(QString));
    PIN(&ComputerInfo::initMachineBrivonUuid, QString(*)());
    PIN(&ComputerInfo::getComputerMachineBrivonUuid, QString & (*)());
    // An int by const reference is a different parameter type from a plain int. Simplifying the
    // signature would leave calls looking the same but fail both this pin and the link of existing
    // hosts.
    PIN(&ComputerInfo::getNetInfo_ip, QString(*)(const int &));
    PIN(&ComputerInfo::getNetInfo_macAddress, QString(*)(const int &));

    // Memory and file systems.
    using MemoryInfo = ComputerInfo::MemoryInfo;
    static_assert(isValueRecord<MemoryInfo>(), "");
    static_assert(std::is_standard_layout<MemoryInfo>::value, "");
    // Seven 8-byte counts make 56 bytes. The last one, swapFree, starts at 6 * 8 = 48 and ends at
    // 56, so there is no space for an unlisted member.
    static_assert(sizeof(MemoryInfo) == 7 * sizeof(quint64), "");
// Works like the macro for the common-info fields, with quint64 as the slot size. It is undefined
// again after the last field to keep the name local to this block.
#define MEMORY_FIELD(index, field)                                                                 \
    PIN(&MemoryInfo::field, quint64 MemoryInfo::*);                                                \
    static_assert(offsetof(MemoryInfo, field) == (index) * sizeof(quint64), #field)
    MEMORY_FIELD(0, memTotal);
    MEMORY_FIELD(1, memFree);
    MEMORY_FIELD(2, memAvailable);
    MEMORY_FIELD(3, active);
    MEMORY_FIELD(4, inactive);
    MEMORY_FIELD(5, swapTotal);
    MEMORY_FIELD(6, swapFree);
#undef MEMORY_FIELD
    // A non-virtual member function adds nothing to the object, so init does not disturb the size
    // check. A virtual one would already have been refused by isValueRecord.
    PIN(&MemoryInfo::init, void(MemoryInfo::*)());
    PIN(&ComputerInfo::getMemoryInfo, MemoryInfo(*)());
    PIN(&ComputerInfo::getFileSystemSpaceUsageList, QList<FileSystemSpaceUsage>(*)());

    static_assert(isValueRecord<FileSystemSpaceUsage>(), "");
    static_assert(std::is_standard_layout<FileSystemSpaceUsage>::value, "");
    PIN(&FileSystemSpaceUsage::fileSystem, QString FileSystemSpaceUsage::*);
    // The sizes are signed 64-bit values here, in contrast to the unsigned counts of MemoryInfo,
    // and the percentage is a plain int.
    PIN(&FileSystemSpaceUsage::totalSize, qint64 FileSystemSpaceUsage::*);
    PIN(&FileSystemSpaceUsage::usedSize, qint64 FileSystemSpaceUsage::*);
    PIN(&FileSystemSpaceUsage::availableSize, qint64 FileSystemSpaceUsage::*);
    PIN(&FileSystemSpaceUsage::usePercent, int FileSystemSpaceUsage::*);
    PIN(&FileSystemSpaceUsage::mountedOn, QString FileSystemSpaceUsage::*);
    // Strings and integers of different widths are mixed, so the order is compared with less-than
    // and not with fixed slots, which would depend on padding. On a typical 64-bit build with an
    // 8-byte QString the offsets are 0, 8, 16, 24, 32 and 40, with 4 bytes of padding after
    // usePercent.
    static_assert(
        offsetof(FileSystemSpaceUsage, fileSystem) < offsetof(FileSystemSpaceUsage, totalSize)
            && offsetof(FileSystemSpaceUsage, totalSize) < offsetof(FileSystemSpaceUsage, usedSize)
            && offsetof(FileSystemSpaceUsage, usedSize)
                < offsetof(FileSystemSpaceUsage, availableSize)
            && offsetof(FileSystemSpaceUsage, availableSize)
                < offsetof(FileSystemSpaceUsage, usePercent)
            && offsetof(FileSystemSpaceUsage, usePercent)
                < offsetof(FileSystemSpaceUsage, mountedOn),
        "file-system usage fields out of order");

    // FileSystemInfo is used through objects that hosts create with no arguments, and it must not
    // gain a vtable pointer. Copying is not asked for, unlike with the value records.
    static_assert(!std::is_polymorphic<FileSystemInfo>::value, "");
    static_assert(std::is_default_constructible<FileSystemInfo>::value, "");
    // Const-ness of these members is left open; the library's form is pinned.
    PIN(&FileSystemInfo::isValid, bool(FileSystemInfo::*)());
    PIN(&FileSystemInfo::getFileSystemSpaceUsageList,
        QList<FileSystemSpaceUsage>(FileSystemInfo::*)());
    // One record comes back for the given directory, by value, where the function above returns a
    // list of them.
    PIN(&FileSystemInfo::getDirSpaceUsage,
        FileSystemSpaceUsage(FileSystemInfo::*)(const QString &));

    // Audio.
    static_assert(isValueRecord<AudioDevice>(), "");
    static_assert(std::is_standard_layout<AudioDevice>::value, "");
    PIN(&AudioDevice::cardIndex, int AudioDevice::*);
    PIN(&AudioDevice::cardName, QString AudioDevice::*);
    PIN(&AudioDevice::deviceIndex, int AudioDevice::*);
    PIN(&AudioDevice::deviceName, QString AudioDevice::*);
    // A 4-byte int precedes each string, so padding is likely: with 8-byte aligned strings the
    // fields start at 0, 8, 16 and 24. Comparing neighbours checks the order without fixing those
    // numbers.
    static_assert(offsetof(AudioDevice, cardIndex) < offsetof(AudioDevice, cardName)
            && offsetof(AudioDevice, cardName) < offsetof(AudioDevice, deviceIndex)
            && offsetof(AudioDevice, deviceIndex) < offsetof(AudioDevice, deviceName),
        "audio device fields out of order");
    // The spelling AudioDvice belongs to the interface. Tidying it up in the header would remove
    // the name that hosts and these pins use.
    static_assert(isValueRecord<AudioDvice_PacmdSink>(), "");
    static_assert(std::is_standard_layout<AudioDvice_PacmdSink>::value, "");
    using StringListMap = QMap<QString, QStringList>;
    PIN(&AudioDvice_PacmdSink::isDefault, bool AudioDvice_PacmdSink::*);
    PIN(&AudioDvice_PacmdSink::index, int AudioDvice_PacmdSink::*);
    PIN(&AudioDvice_PacmdSink::attributes, StringListMap AudioDvice_PacmdSink::*);
    PIN(&AudioDvice_PacmdSink::properties, StringListMap AudioDvice_PacmdSink::*);
    PIN(&AudioDvice_PacmdSink::ports, StringListMap AudioDvice_PacmdSink::*);
    // The bool and the int usually share the first 8 bytes, at offsets 0 and 4, and the three maps
    // follow. The maps have one common type, so exchanging two of them would pass the type pins;
    // this order check is what catches it.
    static_assert(offsetof(AudioDvice_PacmdSink, isDefault) < offsetof(AudioDvice_PacmdSink, index)
            && offsetof(AudioDvice_PacmdSink, index) < offsetof(AudioDvice_PacmdSink, attributes)
            && offsetof(AudioDvice_PacmdSink, attributes)
                < offsetof(AudioDvice_PacmdSink, properties)
            && offsetof(AudioDvice_PacmdSink, properties) < offsetof(AudioDvice_PacmdSink, ports),
        "sink fields out of order");
    PIN(&ComputerInfo::getAudioDeviceList, QList<AudioDevice>(*)());
    // The two source-specific queries have the same signature as the general one and are pinned
    // separately, so neither can be folded into it without failing here.
    PIN(&ComputerInfo::getAudioDeviceList_fromPacmd, QList<AudioDevice>(*)());
    PIN(&ComputerInfo::getAudioDeviceList_fromArecord, QList<AudioDevice>(*)());
    PIN(&ComputerInfo::getAudioPacmdSinkList, QList<AudioDvice_PacmdSink>(*)());

    // Graphics and screens.
    static_assert(isValueRecord<GraphicCard>(), "");
    static_assert(std::is_standard_layout<GraphicCard>::value, "");
    PIN(&GraphicCard::name, QString GraphicCard::*);
    PIN(&GraphicCard::index, qint32 GraphicCard::*);
    PIN(&GraphicCard::driver, QString GraphicCard::*);
    PIN(&GraphicCard::bootVga, bool GraphicCard::*);
    // Name and driver are both strings, so their type pins cannot tell them apart by position. The
    // chain of comparisons fixes that name comes first and driver follows index.
    static_assert(offsetof(GraphicCard, name) < offsetof(GraphicCard, index)
            && offsetof(GraphicCard, index) < offsetof(GraphicCard, driver)
            && offsetof(GraphicCard, driver) < offsetof(GraphicCard, bootVga),
        "graphic card fields out of order");
    PIN(&ComputerInfo::getGraphicCards, QList<GraphicCard>(*)());
    PIN(&ComputerInfo::getGpuInfo, QString(*)());
    PIN(&ComputerInfo::getHardwareInfo_lshw, QString(*)());
    PIN(&ComputerInfo::getHardwareInfo_lspci, QString(*)());
    PIN(&ComputerInfo::getGlxInfo, QString(*)());
    PIN(&ComputerInfo::getPrimaryScreenGeometry, QRect(*)());
    PIN(&ComputerInfo::getAvailableScreenGeometry, QRect(*)());
    PIN(&ComputerInfo::getTotalScreenGeometry, QRect(*)());
    // qreal is double unless Qt was configured otherwise, so the pin follows the Qt build in use
    // and does not insist on one floating-point type.
    PIN(&ComputerInfo::getPrimaryScreenPixelRatio, qreal(*)());
    PIN(&ComputerInfo::getTaskBarGeometry, QRect(*)());
    // The orientation is returned as an int. Returning Qt::Orientation would be a different
    // function type, even though its values convert to int.
    PIN(&ComputerInfo::getTaskBarOrientation, int (*)());

    // Diagnostics report and kernel log.
    PIN(&ComputerInfo::generateReportFile, QString(*)());
    PIN(&ComputerInfo::getLinuxDmesgLog, QString(*)());
}
#endif

#if defined(API_SURFACE_FILEUTILS)
#include <FileUtils.h>

void pinFileUtils()
{
    static_assert(std::is_base_of<QObject, FileUtils>::value, "");
    static_assert(std::is_default_constructible<FileUtils>::value, "");
    // For a bare variable name decltype yields the declared type including const, so this checks
    // that the constant is a QString object and not, for example, a character array. No address is
    // taken, so these three names are not passed to keep.
    static_assert(std::is_same<decltype(BRIVON_APPDB_FILE_NAME), const QString>::value, "");
    static_assert(std::is_same<decltype(BRIVON_BUILDIN_APPDB_FILE_NAME), const QString>::value, "");
    static_assert(std::is_same<decltype(BRIVON_APPCLASS_FILE_NAME), const QString>::value, "");

    PIN(&FileUtils::getAppInstancePath, QString(*)());
    PIN(&FileUtils::getFullPath, QString(*)(const QString &));
    PIN(&FileUtils::isAbsolute, bool (*)(const QString &));
    PIN(&FileUtils::existsFullPath, bool (*)(const QString &));
    PIN(&FileUtils::exists, bool (*)(const QString &));
    PIN(&FileUtils::makeDir, bool (*)(const QString &));
    PIN(&FileUtils::makePath, bool (*)(const QString &));
    // The name has two forms, and decltype(&FileUtils::readAllText) would be ambiguous, so PIN
    // cannot be used. The target type of the cast selects one form: the first fills a list and
    // reports success, the second returns the text.
    PIN_OVERLOAD(&FileUtils::readAllText, bool (*)(const QString &, QStringList &));
    PIN_OVERLOAD(&FileUtils::readAllText, QString(*)(const QString &));
    PIN(&FileUtils::readAllTextFullPath, QString(*)(const QString &));
    PIN(&FileUtils::readLocalFile, QByteArray(*)(const QString &));
    // The two forms differ only in the second parameter, a single string or a list of lines. Each
    // cast must find its exact match, so dropping one form fails even if the other could accept
    // the argument by conversion.
    PIN_OVERLOAD(&FileUtils::writeText, bool (*)(const QString &, const QString &));
    PIN_OVERLOAD(&FileUtils::writeText, bool (*)(const QString &, const QStringList &));
    PIN(&FileUtils::writeData, bool (*)(const QString &, const QByteArray &));
    // The data comes through a pointer here, while writeData takes a reference. Harmonising the
    // two would change a pinned signature.
    PIN(&FileUtils::saveFile, bool (*)(const QByteArray *, const QString &, bool));
    PIN(&FileUtils::createFile, bool (*)(const QString &, int, bool));

    PIN(&FileUtils::copyFile, bool (*)(const QString &, const QString &));
    PIN(&FileUtils::renameFile, bool (*)(const QString &, const QString &));
    PIN(&FileUtils::rmFile, bool (*)(const QString &));
    // A signed 64-bit result lets sizes above 2 GiB be returned, which a 32-bit int could not
    // hold.
    PIN(&FileUtils::getFileSize, qint64(*)(const QString &));
    PIN(&FileUtils::isCharDevice, bool (*)(const QString &));
    PIN(&FileUtils::getFileNameExt, QString(*)(const QString &));
    PIN(&FileUtils::chmodToFile, bool (*)(const QString &, int));
    PIN(&FileUtils::getFileMd5Sum, QString(*)(const QString &));
    // The first parameter is a const reference and the other two are passed by value. The mix is
    // part of the type and has to be kept as it is.
    PIN(&FileUtils::createDirLink, bool (*)(const QString &, QString, QString));

    PIN(&FileUtils::delDir, void (*)(QFileInfo));
    PIN(&FileUtils::rmPath, void (*)(const QString &));
    // The count goes through an int pointer supplied by the caller, whereas fileCount returns it.
    // Both forms are part of the interface.
    PIN(&FileUtils::fileCounter, void (*)(const QString &, int *));
    PIN(&FileUtils::fileCount, int (*)(const QString &));
    // The last parameter is a non-const reference, so the caller has to pass a QStringList
    // variable of its own and cannot pass a temporary. The filter list before it is const.
    PIN(&FileUtils::enumFiles, void (*)(const QString &, const QStringList &, QStringList &));
    PIN(&FileUtils::copyPath, bool (*)(const QString &, const QString &, bool));
    PIN(&FileUtils::getPathListInDirRecursively, QStringList(*)(const QString &));
    PIN(&FileUtils::removeFilesInDir, bool (*)(const QString &, bool));
    PIN(&FileUtils::removeDirectoryInDir, bool (*)(const QString &, bool));
    PIN(&FileUtils::getFileListInDir, QStringList(*)(const QString &));
}
#endif

#if defined(API_SURFACE_OPTCOMMAND)
#include <OptCommand.h>

void pinOptCommand()
{
    static_assert(std::is_base_of<QObject, OptCommand>::value, "");
    static_assert(std::is_default_constructible<OptCommand>::value, "");
    // Both enums are passed by value to prepare and prepareEx, so their width belongs to the
    // calling convention as well as to the type.
    static_assert(sizeof(OptCommand::CMD_TYPE) == 4, "");
    static_assert(sizeof(OptCommand::COMPARE_OUTPUT_MODE) == 4, "");
    // The values are grouped with gaps between the groups and are not consecutive. A new command
    // needs an explicit number, because one inserted without a value takes its predecessor's
    // number plus one and may collide: after CMD_EXEC_WAIT_FINISHED_3S (120) it would become 121,
    // already used by CMD_EXEC_WAIT_STARTED.
    PIN_ENUM(OptCommand::CMD_EXEC_WAIT_READ, 100);
    PIN_ENUM(OptCommand::CMD_EXEC_SCRIPT, 110);
    PIN_ENUM(OptCommand::CMD_EXEC_WAIT_FINISHED_3S, 120);
    PIN_ENUM(OptCommand::CMD_EXEC_WAIT_STARTED, 121);
    PIN_ENUM(OptCommand::CMD_EXEC_WAIT_FINISHED, 130);
    PIN_ENUM(OptCommand::CMD_EXEC_WAIT_FINISHED_30S, 131);
    PIN_ENUM(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT, 132);
    PIN_ENUM(OptCommand::CMD_FILE_EXISTS, 200);
    PIN_ENUM(OptCommand::CMD_FILES_ALL_EXIST, 201);
    PIN_ENUM(OptCommand::CMD_FILES_FIRST_EXISTING, 202);
    PIN_ENUM(OptCommand::CMD_TEST_COUNTER, 1000);
    // COMPARE_NONE is zero, so a zero-initialised mode means no comparison by name. The variants
    // ending in _2 have their own hundred and are not aliases of the first pair.
    PIN_ENUM(OptCommand::COMPARE_NONE, 0);
    PIN_ENUM(OptCommand::COMPARE_EQUAL, 100);
    PIN_ENUM(OptCommand::COMPARE_NOT_EQUAL, 101);
    PIN_ENUM(OptCommand::COMPARE_EQUAL_2, 200);
    PIN_ENUM(OptCommand::COMPARE_NOT_EQUAL_2, 201);
    PIN_ENUM(OptCommand::COMPARE_MATCH_LINES, 300);

    using CmdType = OptCommand::CMD_TYPE;
    using CompareMode = OptCommand::COMPARE_OUTPUT_MODE;
    // The aliases only shorten the text; std::is_same sees the original enum types through them.
    // All five parameters count, whatever defaults the header gives, and prepareEx differs in
    // taking a QStringList where this one takes a QVariant.
    PIN(&OptCommand::prepare, void(OptCommand::*)(CmdType, QVariant, bool, CompareMode, QString));
    PIN(&OptCommand::prepareEx,
        void(OptCommand::*)(CmdType, QStringList, bool, CompareMode, QString));
    PIN(&OptCommand::setCompareCaseSensitivity, void(OptCommand::*)(Qt::CaseSensitivity));
    // start, run and startEx have the same type, so a mix-up between them could not be seen from
    // the signature; what is fixed here is that all three names exist and stay callable from
    // outside.
    PIN(&OptCommand::start, void(OptCommand::*)());
    PIN(&OptCommand::run, void(OptCommand::*)());
    PIN(&OptCommand::startEx, void(OptCommand::*)());
    // Const-ness of the getters is left open; the library's form is pinned.
    PIN(&OptCommand::getCustomResult, QVariant(OptCommand::*)());
    PIN(&OptCommand::getLastCmdStdOutput, QString(OptCommand::*)());
    PIN(&OptCommand::getTotalCmdStdOutput, QString(OptCommand::*)());
    PIN(&OptCommand::getTotalCmdErrOutput, QString(OptCommand::*)());
    PIN(&OptCommand::getCmdProcessExitCode, int(OptCommand::*)());
    // The result types are enums nested in QProcess, which cannot be forward declared. The header
    // therefore has to include the QProcess definition itself.
    PIN(&OptCommand::getCmdProcessExitStatus, QProcess::ExitStatus(OptCommand::*)());
    PIN(&OptCommand::getProcessState, QProcess::ProcessState(OptCommand::*)());
    PIN(&OptCommand::openConnections, void(OptCommand::*)());
    PIN(&OptCommand::closeConnections, void(OptCommand::*)());
    // Qt signals are public member functions since Qt 5, so their addresses can be taken like any
    // other. Their bodies are generated by moc, so linking these three also shows that moc ran
    // over the header when the library was built.
    PIN(&OptCommand::signalStdOutput, void(OptCommand::*)(QString));
    PIN(&OptCommand::signalStdError, void(OptCommand::*)(QString));
    PIN(&OptCommand::signalProcessFinished, void(OptCommand::*)(int, QProcess::ExitStatus));
    // The handlers can be named here only while they are public, and hosts may use them in
    // pointer-based connections. Making them private would break this pin although the class
    // itself would still work.
    PIN(&OptCommand::onCmdProcessReadyRead, void(OptCommand::*)());
    PIN(&OptCommand::onCmdProcessStarted, void(OptCommand::*)());
    PIN(&OptCommand::onCmdProcessErrorOccurred, void(OptCommand::*)(QProcess::ProcessError));
}
#endif

#if defined(API_SURFACE_MYTERMINALCOMMAND)
#include <MyTerminalCommand.h>

void pinMyTerminalCommand()
{
    static_assert(std::is_base_of<QObject, MyTerminalCommand>::value, "");
    // Construction from a parent pointer is all that is required. Whether the class can also be
    // created without an argument is not checked.
    static_assert(std::is_constructible<MyTerminalCommand, QObject *>::value, "");
    PIN(&MyTerminalCommand::mkpath, bool (*)(const QString &, const QString &));
    PIN(&MyTerminalCommand::mkdir, bool (*)(const QString &, const QString &));
    // An int comes back from this call, while the two script-file functions below report a bool.
    // Callers test these results differently, so the types must not be swapped.
    PIN(&MyTerminalCommand::doCommand, int (*)(QString));
    PIN(&MyTerminalCommand::getCommandOutput, QString(*)(const QString &));
    PIN(&MyTerminalCommand::getCommandOutputEx, QString(*)(const QStringList &));
    // The overloads differ in the first parameter, one path or a list of paths. The spelling
    // Athority is part of the name that hosts compile against and has to stay.
    PIN_OVERLOAD(&MyTerminalCommand::giveFileAthority, void (*)(QString, QString, QString));
    PIN_OVERLOAD(&MyTerminalCommand::giveFileAthority, void (*)(QStringList, QString, QString));
    PIN(&MyTerminalCommand::doCommandUsingTempScriptFile, bool (*)(const QString &, QString));
    PIN(&MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer,
        bool (*)(const QString &, QString));
}
#endif

#if defined(API_SURFACE_TEMPORARYDIREX)
#include <TemporaryDirEx.h>

void pinTemporaryDirEx()
{
    // QTemporaryDir is not a QObject, so this class has no signals or parent to check, and its
    // inheritance is the main thing to hold.
    static_assert(std::is_base_of<QTemporaryDir, TemporaryDirEx>::value, "");
    static_assert(std::is_default_constructible<TemporaryDirEx>::value, "");
    // The types name QTemporaryDir although the expressions name TemporaryDirEx, because a member
    // pointer belongs to the class that declares the member. The pins thus require path and
    // filePath to be inherited unchanged: redeclaring either in TemporaryDirEx would change the
    // type and fail.
    PIN(&TemporaryDirEx::path, QString(QTemporaryDir::*)() const);
    PIN(&TemporaryDirEx::filePath, QString(QTemporaryDir::*)(const QString &) const);
}
#endif

#if defined(API_SURFACE_COMMON_FUNCTIONS)
#include <common_functions.h>

void pinCommonFunctions()
{
    // These are free functions in the global namespace. PIN needs a name with a single
    // declaration, so adding an overload of one of them makes its address ambiguous and the pin
    // must then move to PIN_OVERLOAD.
    PIN(&prependChar, QString(*)(QString, char, int));
    PIN(&isValidIp, bool (*)(const char *));
    PIN(&qDateToString, QString(*)(QDate));
    // The date is delivered through the pointer and the bool is the direct result, so the caller
    // supplies the QDate to be filled.
    PIN(&stringToQDate, bool (*)(QString, QDate *));
    PIN(&datetimeString, QString(*)(QDateTime, QString));
    PIN(&rightStringCutByString, QString(*)(QString, QString));
    PIN(&leftNumberString, QString(*)(QString));
    PIN(&encode_base64, QString(*)(const QString &));
    PIN(&decode_base64, QString(*)(const QString &));
    // The type is unsigned long long, the same as quint64 in Qt. On 64-bit Linux size_t is usually
    // unsigned long, which is equally wide but a distinct type, and would not match.
    PIN(&readableFilesize, QString(*)(unsigned long long));

    PIN(&fileLineStringList, QStringList(*)(QString, QStringList));
    PIN(&createNewFile, void (*)(QString));
    PIN(&appendToFile, void (*)(QString, QString));
    PIN(&fileString, QString(*)(QString));
    PIN(&getValueOfKeyFromFileLines,
        QString(*)(QString, QString, QString, QString, Qt::CaseSensitivity));
    // This is the global writeText, separate from the two static overloads in FileUtils, and it
    // exists in one form only, so plain PIN is enough.
    PIN(&writeText, bool (*)(const QString &, const QString &));

    // The three message dialogs share one signature and return nothing. The question dialog
    // differs: it has no bool parameter and returns an int.
    PIN(&myWarningDialog, void (*)(QWidget *, const QString &, bool));
    PIN(&myErrorDialog, void (*)(QWidget *, const QString &, bool));
    PIN(&myInfoDialog, void (*)(QWidget *, const QString &, bool));
    PIN(&myQuestionDialog, int (*)(QWidget *, const QString &));
    // QFlags<QFileDialog::Option> is the type behind QFileDialog::Options. Naming a nested enum
    // requires the full QFileDialog definition, so a forward declaration in the header would not
    // be enough.
    PIN(&myGetExistingDirectory,
        QString(*)(QWidget *, const QString &, const QString &, QFlags<QFileDialog::Option>));
    PIN(&myGetOpenFileName,
        QString(*)(QWidget *, const QString &, const QString &, const QString &, QString *,
            QFlags<QFileDialog::Option>));
    // Eight parameters are fixed here, among them a bool pointer and two flag sets. A host
    // normally passes just the first few, but the defaults that allow this are not part of the
    // type.
    PIN(&myInputDialogGetText,
        QString(*)(QWidget *, const QString &, const QString &, QLineEdit::EchoMode,
            const QString &, bool *, QFlags<Qt::WindowType>, QFlags<Qt::InputMethodHint>));
}
#endif

#if defined(API_SURFACE_DESKTOPOPERATION)
#include <DesktopOperation.h>

void pinDesktopOperation()
{
    static_assert(isValueRecord<DesktopStartupAppItem>(), "");
    static_assert(std::is_standard_layout<DesktopStartupAppItem>::value, "");
    // The fifth field is the library's own and is not pinned by name.
    PIN(&DesktopStartupAppItem::exec, QString DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::name, QString DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::comment, QString DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::icon, QString DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::categories, QString DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::type, QString DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::hidden, bool DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::noDisplay, bool DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::autostartEnabled, bool DesktopStartupAppItem::*);
    PIN(&DesktopStartupAppItem::mimeType, QString DesktopStartupAppItem::*);
    static_assert(offsetof(DesktopStartupAppItem, exec) == 0
            && offsetof(DesktopStartupAppItem, name) == 1 * sizeof(QString)
            && offsetof(DesktopStartupAppItem, comment) == 2 * sizeof(QString)
            && offsetof(DesktopStartupAppItem, icon) == 3 * sizeof(QString)
            && offsetof(DesktopStartupAppItem, categories) == 5 * sizeof(QString)
            && offsetof(DesktopStartupAppItem, type) == 6 * sizeof(QString)
            && offsetof(DesktopStartupAppItem, hidden) == 7 * sizeof(QString)
            && offsetof(DesktopStartupAppItem, noDisplay)
                == offsetof(DesktopStartupAppItem, hidden) + 1
            && offsetof(DesktopStartupAppItem, autostartEnabled)
                == offsetof(DesktopStartupAppItem, hidden) + 2
            && offsetof(DesktopStartupAppItem, mimeType) == 8 * sizeof(QString)
            && sizeof(DesktopStartupAppItem) == 9 * sizeof(QString),
        "desktop entry record fields out of order");
    // Const-ness of toStringList is left open; the library's form is pinned.
    PIN(&DesktopStartupAppItem::toStringList, QStringList(DesktopStartupAppItem::*)());

    static_assert(!std::is_polymorphic<CommonLinuxDesktopOperation>::value, "");
    static_assert(std::is_default_constructible<CommonLinuxDesktopOperation>::value, "");
    PIN(&CommonLinuxDesktopOperation::writeDesktopFile, bool (*)(QString, DesktopStartupAppItem));
    PIN(&CommonLinuxDesktopOperation::addAutoStartupProgram, bool (*)(DesktopStartupAppItem));
    PIN_OVERLOAD(&CommonLinuxDesktopOperation::removeAutoStartupProgram, void (*)(QString));
    PIN_OVERLOAD(
        &CommonLinuxDesktopOperation::removeAutoStartupProgram, void (*)(DesktopStartupAppItem));
    PIN(&CommonLinuxDesktopOperation::isAutoStartupProgram, bool (*)(const QString &));
    PIN(&CommonLinuxDesktopOperation::getDesktopPath, QString(*)());
    PIN(&CommonLinuxDesktopOperation::addShortcutToDesktop, bool (*)(DesktopStartupAppItem));
    PIN_OVERLOAD(&CommonLinuxDesktopOperation::removeShortcutFromDesktop, void (*)(QString));
    PIN_OVERLOAD(
        &CommonLinuxDesktopOperation::removeShortcutFromDesktop, void (*)(DesktopStartupAppItem));

    PIN(&DesktopOperation::moveWidgetToTargetWidgetCenter, void (*)(QWidget *, QWidget *));
    PIN(&DesktopOperation::setWidgetCenterDisplay, void (*)(QWidget *, QWidget *));
    PIN(&DesktopOperation::moveWidgetToScreenCenter, void (*)(QWidget *));
    PIN(&DesktopOperation::moveWidgetByX11, void (*)(QWidget *, const QPoint &));
}
#endif

#if defined(API_SURFACE_USAGEDATAWIDGET)
#include <UsageDataWidget.h>

// ---- Usage-data page (1.1) -------------------------------------------------------

void pinUsageDataWidget()
{
    static_assert(std::is_base_of<QWidget, UsageDataWidget>::value, "");
    static_assert(std::has_virtual_destructor<UsageDataWidget>::value, "");
    static_assert(!std::is_copy_constructible<UsageDataWidget>::value, "");
    // One private pointer beside the QWidget base: later releases grow behind it.
    static_assert(sizeof(UsageDataWidget) == sizeof(QWidget) + sizeof(void *), "");
    static_assert(std::is_constructible<UsageDataWidget, QWidget *>::value, "");
    static_assert(std::is_default_constructible<UsageDataWidget>::value, "");
    static_assert(
        !std::is_convertible<QWidget *, UsageDataWidget>::value, "the constructor is explicit");
    PIN(&UsageDataWidget::refresh, void(UsageDataWidget::*)());
    PIN(&UsageDataWidget::staticMetaObject, const QMetaObject *);
    PIN(&UsageDataWidget::metaObject, const QMetaObject *(UsageDataWidget::*)() const);
}
#endif
