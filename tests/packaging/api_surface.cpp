// SPDX-License-Identifier: LGPL-2.1-or-later
// Built against the installed headers and library only: pins the exact form of
// every exported class, record, enum, global and free function (api_surface_pins.cpp,
// one public header per translation unit), takes the address of each function so
// that linking proves the library exports it, and checks at run time what the
// installed library says about itself: meta-objects, virtual slots, defaults.
#include "api_surface.h"

#include <brivon-usr-behavior.h>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaObject>
#include <QTextStream>

#include <cstdint>
#include <cstring>

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        QTextStream(stderr) << "api_surface: " << what << '\n';
        ++failures;
    }
}

// A host's event: deriving and deleting through the base needs the base's
// exported vtable and destructor.
class HostEvent : public UsrBehv_Event
{
public:
    QJsonObject toJsonObject() const override { return QJsonObject(); }
    bool fromJsonObject(const QJsonObject &) override { return true; }
};

using BlockDevice = ComputerInfo::BlockDevice;

// ---- Object sizes ---------------------------------------------------------------

// Mirrors of the documented data of each class: a host that allocates or derives
// from one of them relies on its size, so no undocumented member may be added.
struct EventMirror
{
    virtual ~EventMirror() = default;
    QString first, second, third;
};
struct ManagerMirror : QObject
{
    UserBehaviorInterface *m_pInterface;
};
struct RecorderMirror : IUserBehaviorInterface, QThread
{
    QList<UsrBehv_Event *> m_eventList;
    bool m_bQuit;
    QMutex m_queueMutex;
    QWaitCondition m_queueCondition;
    QString m_storeDataDir;
    QString m_clUsrBhvExecFilePath;
    BrivonCommonSetting m_commonSetting;
    BrivonUserBehavior *m_pUserBehavior;
};
struct KernelInfoMirror : QObject
{
    qint32 m_major, m_minor, m_patch;
    QString m_kernelVersion, m_kernelRelease, m_kernelName, m_fullVersion;
};
struct RunnerMirror : QObject
{
    QProcess *m_process;
    QString m_lastStdOutput, m_lastErrOutput, m_totalStdOutput, m_totalErrOutput;
    OptCommand::CMD_TYPE m_cmdType;
    QVariant m_cmdParam;
    QStringList m_cmdArgList;
    bool m_emitStdOutput, m_emitErrOutput;
    OptCommand::COMPARE_OUTPUT_MODE m_compareMode;
    QString m_compareText;
    QVariant m_customResult;
    Qt::CaseSensitivity m_compareCaseSensitivity;
};
struct TemporaryDirMirror : QTemporaryDir
{
    QString m_date;
};

static_assert(sizeof(UsrBehv_Event) == sizeof(EventMirror), "");
static_assert(sizeof(IUserBehaviorInterface) == sizeof(void *), "");
static_assert(sizeof(UserBehaviorManager) == sizeof(ManagerMirror), "");
static_assert(sizeof(UserBehaviorInterface) == sizeof(RecorderMirror), "");
static_assert(sizeof(BrivonUserBehavior) == sizeof(UsrBehv_CommonInfo), "");
static_assert(sizeof(BrivonCommonSetting) == sizeof(void *), "");
static_assert(sizeof(ComputerInfo) == sizeof(QObject), "");
static_assert(sizeof(LinuxKernelInfo) == sizeof(KernelInfoMirror), "");
static_assert(sizeof(FileSystemInfo) == sizeof(QList<FileSystemSpaceUsage>), "");
static_assert(sizeof(FileUtils) == sizeof(QObject), "");
static_assert(sizeof(OptCommand) == sizeof(RunnerMirror), "");
static_assert(sizeof(MyTerminalCommand) == sizeof(QObject), "");
static_assert(sizeof(TemporaryDirEx) == sizeof(TemporaryDirMirror), "");
static_assert(std::is_empty<CommonLinuxDesktopOperation>::value, "");
static_assert(std::is_empty<DesktopOperation>::value, "");

// Constructors and destructors have no address to take; calling them in code
// that is linked but only run on request proves that they are exported.
void constructEverything()
{
    delete static_cast<UsrBehv_Event *>(new HostEvent);
    delete static_cast<IUserBehaviorInterface *>(new UserBehaviorInterface);
    {
        UserBehaviorManager manager;
    }
    {
        UsrBehv_CommonInfo info;
        BrivonUserBehavior behavior(info);
    }
    {
        BrivonCommonSetting setting;
    }
    {
        ComputerInfo info;
        LinuxKernelInfo kernel;
        ComputerInfo::MemoryInfo memory;
    }
    {
        FileSystemInfo fileSystems;
    }
    {
        FileUtils files;
    }
    {
        OptCommand command;
    }
    {
        MyTerminalCommand terminal(nullptr);
    }
    {
        TemporaryDirEx dir;
    }
    {
        CommonLinuxDesktopOperation desktop;
    }
}

// ---- Checks at run time --------------------------------------------------------

// Virtual slot of a member-function pointer under the Itanium C++ ABI. On x86 the
// pointer word holds 1 + the byte offset into the vtable; ARM and MIPS code
// addresses may be odd, so there the pointer word holds the plain byte offset and
// the low bit of the adjustment word marks a virtual function.
template<typename F> long virtualSlot(F pointer)
{
    struct Representation
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof pointer == sizeof rep, "");
    std::memcpy(&rep, &pointer, sizeof rep);
#if defined(__arm__) || defined(__aarch64__) || defined(__mips__)
    if ((rep.adj & 1) == 0 || (rep.adj >> 1) != 0)
        return -1;
    return static_cast<long>(rep.ptr / sizeof(void *));
#else
    if ((rep.ptr & 1) == 0 || rep.adj != 0)
        return -1;
    return static_cast<long>((rep.ptr - 1) / sizeof(void *));
#endif
}

void checkVirtualSlots()
{
    // An event: its two operations, then the two destructor entries.
    check(virtualSlot(&UsrBehv_Event::toJsonObject) == 0, "UsrBehv_Event::toJsonObject slot");
    check(virtualSlot(&UsrBehv_Event::fromJsonObject) == 1, "UsrBehv_Event second slot");
    // The recorder's interface: the two destructor entries, then the four operations.
    check(virtualSlot(&IUserBehaviorInterface::pushEvent) == 2, "pushEvent slot");
    check(virtualSlot(&IUserBehaviorInterface::getStoreDataDir) == 3, "getStoreDataDir slot");
    check(virtualSlot(&IUserBehaviorInterface::getClUsrBhvExecFilePath) == 4,
        "getClUsrBhvExecFilePath slot");
    check(virtualSlot(&IUserBehaviorInterface::getUserBehavior) == 5, "getUserBehavior slot");
    // The recorder keeps those slots and adds run after them.
    check(virtualSlot(&UserBehaviorInterface::pushEvent) == 2, "recorder pushEvent slot");
    check(
        virtualSlot(&UserBehaviorInterface::getUserBehavior) == 5, "recorder getUserBehavior slot");
    check(virtualSlot(&UserBehaviorInterface::run) == 6, "recorder run slot");
}

bool hasNoOwnMembers(const QMetaObject &meta, const char *className)
{
    return std::strcmp(meta.className(), className) == 0
        && meta.methodCount() == meta.methodOffset()
        && meta.propertyCount() == meta.propertyOffset()
        && meta.enumeratorCount() == meta.enumeratorOffset();
}

void checkMetaObjects()
{
    check(hasNoOwnMembers(UserBehaviorManager::staticMetaObject, "UserBehaviorManager"),
        "UserBehaviorManager meta-object");
    check(hasNoOwnMembers(ComputerInfo::staticMetaObject, "ComputerInfo"),
        "ComputerInfo meta-object");
    check(hasNoOwnMembers(LinuxKernelInfo::staticMetaObject, "LinuxKernelInfo"),
        "LinuxKernelInfo meta-object");
    check(hasNoOwnMembers(MyTerminalCommand::staticMetaObject, "MyTerminalCommand"),
        "MyTerminalCommand meta-object");

    const QMetaObject &files = FileUtils::staticMetaObject;
    check(std::strcmp(files.className(), "FileUtils") == 0, "FileUtils class name");
    check(files.methodCount() - files.methodOffset() == 1, "FileUtils has one method");
    if (files.methodCount() > files.methodOffset()) {
        const QMetaMethod exists = files.method(files.methodOffset());
        check(exists.methodSignature() == "exists(QString)", "FileUtils::exists signature");
        check(exists.methodType() == QMetaMethod::Method, "FileUtils::exists is invokable");
        check(exists.returnType() == QMetaType::Bool, "FileUtils::exists returns bool");
        check(exists.parameterNames() == QList<QByteArray> { "fileName" },
            "FileUtils::exists parameter name");
    }
    check(files.propertyCount() == files.propertyOffset(), "FileUtils has no properties");

    const QMetaObject &cmd = OptCommand::staticMetaObject;
    const char *const methods[] = { "signalStdOutput(QString)", "signalStdError(QString)",
        "signalProcessFinished(int,QProcess::ExitStatus)", "onCmdProcessReadyRead()",
        "onCmdProcessStarted()", "onCmdProcessErrorOccurred(QProcess::ProcessError)" };
    const int count = int(sizeof methods / sizeof *methods);
    check(std::strcmp(cmd.className(), "OptCommand") == 0, "OptCommand class name");
    check(cmd.methodCount() - cmd.methodOffset() == count, "OptCommand has six methods");
    for (int i = 0; i < count && cmd.methodOffset() + i < cmd.methodCount(); ++i) {
        const QMetaMethod method = cmd.method(cmd.methodOffset() + i);
        check(method.methodSignature() == methods[i], methods[i]);
        check(method.methodType() == (i < 3 ? QMetaMethod::Signal : QMetaMethod::Slot), methods[i]);
        check(method.access() == QMetaMethod::Public, methods[i]);
    }
    if (cmd.methodCount() - cmd.methodOffset() == count) {
        check(cmd.method(cmd.methodOffset() + 2).parameterNames()
                == QList<QByteArray> { "exitCode", "exitStatus" },
            "signalProcessFinished parameter names");
        check(cmd.method(cmd.methodOffset() + 5).parameterNames() == QList<QByteArray> { "error" },
            "onCmdProcessErrorOccurred parameter name");
    }
    check(cmd.propertyCount() == cmd.propertyOffset()
            && cmd.enumeratorCount() == cmd.enumeratorOffset(),
        "OptCommand has no properties or enums");

    const QMetaObject &page = UsageDataWidget::staticMetaObject;
    check(std::strcmp(page.className(), "UsageDataWidget") == 0, "UsageDataWidget class name");
    check(page.superClass() == &QWidget::staticMetaObject, "UsageDataWidget derives from QWidget");
    check(page.methodCount() - page.methodOffset() == 1, "UsageDataWidget has one method");
    if (page.methodCount() > page.methodOffset()) {
        const QMetaMethod refresh = page.method(page.methodOffset());
        check(refresh.methodSignature() == "refresh()", "UsageDataWidget::refresh signature");
        check(refresh.methodType() == QMetaMethod::Slot && refresh.access() == QMetaMethod::Public,
            "UsageDataWidget::refresh is a public slot");
    }
    check(page.propertyCount() == page.propertyOffset()
            && page.enumeratorCount() == page.enumeratorOffset(),
        "UsageDataWidget has no properties or enums");
}

// Defaults of the records whose defaults live in the headers.
void checkRecordDefaults()
{
    const AudioDevice device;
    check(device.cardIndex == 0 && device.cardName == QLatin1String("None")
            && device.deviceIndex == 0 && device.deviceName == QLatin1String("None"),
        "AudioDevice defaults");
    const AudioDvice_PacmdSink sink;
    check(!sink.isDefault && sink.index == 0 && sink.attributes.isEmpty()
            && sink.properties.isEmpty() && sink.ports.isEmpty(),
        "AudioDvice_PacmdSink defaults");
    const GraphicCard card;
    check(card.name.isEmpty() && card.index == -1 && card.driver.isEmpty() && !card.bootVga,
        "GraphicCard defaults");
    const FileSystemSpaceUsage usage;
    check(usage.fileSystem.isEmpty() && usage.totalSize == 0 && usage.usedSize == 0
            && usage.availableSize == 0 && usage.usePercent == 0 && usage.mountedOn.isEmpty(),
        "FileSystemSpaceUsage defaults");
    const BlockDevice block;
    bool allEmpty = true;
#define BLOCK_DEVICE_EMPTY(field) allEmpty = allEmpty && block.field.isEmpty();
    BLOCK_DEVICE_FIELDS(BLOCK_DEVICE_EMPTY)
#undef BLOCK_DEVICE_EMPTY
    check(allEmpty, "BlockDevice starts empty");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    pinUserBehaviorManager();
    pinBrivonUserBehavior();
    pinBrivonCommonSetting();
    pinDeployPathSet();
    pinComputerInfo();
    pinFileUtils();
    pinOptCommand();
    pinMyTerminalCommand();
    pinTemporaryDirEx();
    pinCommonFunctions();
    pinDesktopOperation();
    pinUsageDataWidget();
    if (argc > 1 && std::strcmp(argv[1], "--construct") == 0)
        constructEverything();

    checkVirtualSlots();
    checkMetaObjects();
    checkRecordDefaults();
    if (failures != 0)
        return 1;
    QTextStream(stdout) << "api surface ok\n";
    return 0;
}
