// SPDX-License-Identifier: LGPL-2.1-or-later
// A console program that prints what the library finds out about the machine:
// processor, operating system, memory, disks, and the screens when there is a
// display.

#include <ComputerInfo.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScopedPointer>
#include <QTextStream>

namespace {

// Takes KiB, the unit of the memory figures below. The integer division drops the remainder, so
// 2047 becomes "1 MiB" and anything under 1024 becomes "0 MiB".
QString mebibytes(quint64 kibibytes)
{
    return QStringLiteral("%1 MiB").arg(kibibytes / 1024);
}

// Takes bytes, unlike mebibytes(). Dividing as double keeps the fraction for the one decimal:
// 1610612736 gives "1.5 GiB".
QString gibibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0 * 1024.0), 'f', 1)
        + QStringLiteral(" GiB");
}

// Size first, then the top-left corner, as in "1920x1080 at 0,0"; the corner can be negative on a
// multi-screen desktop.
QString rect(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

int main(int argc, char *argv[])
{
    // The screens are known only to a GUI application, which needs a display.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Both branches convert to QCoreApplication*, and the virtual destructor lets the scoped
    // pointer delete either one. The object lives until main returns, so it is there for the
    // screen queries below.
    QScopedPointer<QCoreApplication> app(
        display ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    // Buffers its text and flushes the rest when destroyed at the end of main, before app, so
    // direct writes to stdout in between could appear out of order.
    QTextStream out(stdout);

    out << "CPU\n"
        << "  model:        " << ComputerInfo::getCpuModelName() << '\n'
        << "  vendor:       " << ComputerInfo::getCpuVendorId() << '\n'
        << "  architecture: " << ComputerInfo::getCpuArchitectureName() << '\n';

    const LinuxKernelInfo &kernel = ComputerInfo::getLinuxKernelInfo();
    out << "OS\n"
        << "  name:    " << ComputerInfo::getOsName() << '\n'
        << "  version: " << ComputerInfo::getOsVersion() << '\n'
        << "  kernel:  " << kernel.m_kernelName << ' ' << kernel.m_kernelRelease << '\n';

    // One copy serves all three lines, so the figures come from the same call.
    const ComputerInfo::MemoryInfo memory = ComputerInfo::getMemoryInfo();
    out << "Memory\n"
        << "  total:     " << mebibytes(memory.memTotal) << '\n'
        << "  available: " << mebibytes(memory.memAvailable) << '\n'
        << "  swap:      " << mebibytes(memory.swapTotal) << '\n';

    out << "Disks\n";
    // 4 leaves out loop devices.
    const QList<ComputerInfo::BlockDevice> devices = ComputerInfo::getBlockDeviceList(4);
    for (const ComputerInfo::BlockDevice &device : devices)
        out << "  " << device.name << ": " << device.type << ' ' << device.model << '\n';
    if (devices.isEmpty())
        out << "  (none that udev describes)\n";
    out << "File systems\n";
    for (const FileSystemSpaceUsage &fs : ComputerInfo::getFileSystemSpaceUsageList())
        out << "  " << fs.mountedOn << ": " << gibibytes(fs.usedSize) << " of "
            << gibibytes(fs.totalSize) << " used (" << fs.usePercent << "%)\n";

    // The same flag chose the application type, so the screen queries run only under a
    // QGuiApplication.
    if (display) {
        out << "Screens\n"
            << "  primary:   " << rect(ComputerInfo::getPrimaryScreenGeometry()) << '\n'
            << "  available: " << rect(ComputerInfo::getAvailableScreenGeometry()) << '\n'
            << "  all:       " << rect(ComputerInfo::getTotalScreenGeometry()) << '\n'
            << "  pixel ratio: " << ComputerInfo::getPrimaryScreenPixelRatio() << '\n';
    } else {
        out << "Screens\n  (no display)\n";
    }
    return 0;
}
