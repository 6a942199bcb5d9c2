// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared by the API surface consumer: pinning helpers and the list of the
// block-device fields. Each pin function lives in a translation unit of its
// own that includes only the one public header it checks.
#ifndef BRIVON_API_SURFACE_H
#define BRIVON_API_SURFACE_H

#include <cstddef>
#include <type_traits>

// Hands every address taken below to an opaque use, so that none of them can
// be optimised away and each needs its symbol at link time.
template<typename T> void keep(T value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

// The expression must have exactly the given type; its address is kept.
#define PIN(expr, ...)                                                                             \
    do {                                                                                           \
        static_assert(std::is_same<decltype(expr), __VA_ARGS__>::value, #expr);                    \
        keep<__VA_ARGS__>(expr);                                                                   \
    } while (false)

// An overloaded function: the cast only compiles when the overload exists with
// exactly this type.
#define PIN_OVERLOAD(expr, ...) keep<__VA_ARGS__>(static_cast<__VA_ARGS__>(expr))

#define PIN_ENUM(value, number) static_assert(static_cast<long long>(value) == (number), #value)

template<typename T> constexpr bool isValueRecord()
{
    return std::is_default_constructible<T>::value && std::is_copy_constructible<T>::value
        && std::is_copy_assignable<T>::value && !std::is_polymorphic<T>::value;
}

// The 80 block-device fields, in declaration order.
// Kept by hand: the formatter stair-steps a macro list like this one.
// clang-format off
#define BLOCK_DEVICE_FIELDS(X)                                                            \
    X(name) X(kname) X(majMin) X(fsType) X(mountPoint) X(label) X(uuid) X(partType)       \
    X(partLabel) X(partUuid) X(partFlags) X(readAhead) X(readOnly) X(removable)           \
    X(hotplug) X(model) X(serial) X(size) X(state) X(owner) X(group) X(mode)              \
    X(alignment) X(minIo) X(optIo) X(phySec) X(logSec) X(rotational) X(scheduler)         \
    X(rqSize) X(type) X(discAlignment) X(discGranularity) X(discMax) X(discZero)          \
    X(writeSame) X(wwn) X(rand) X(pkName) X(hctl) X(tran) X(subsystems) X(rev)            \
    X(vendor) X(devPath) X(fsUsage) X(fsVersion) X(major) X(minor) X(subsystem)           \
    X(tags) X(usecInitialized) X(devLinks) X(modelId) X(ata) X(ataSata)                   \
    X(ataSataSignalRateGen1) X(bus) X(partTableType) X(partTableUuid) X(path)             \
    X(pathTag) X(serialShort) X(idType) X(idWwn) X(idWwnWithExtension) X(cdrom)           \
    X(cdromCd) X(cdromCdR) X(cdromCdRw) X(cdromDvd) X(cdromDvdR) X(cdromDvdRam)           \
    X(cdromDvdRw) X(driveThumb) X(instance) X(usbDriver) X(usbInterfaces)                 \
    X(usbInterfaceNum) X(vendorId)
// clang-format on

void pinUserBehaviorManager();
void pinBrivonUserBehavior();
void pinBrivonCommonSetting();
void pinDeployPathSet();
void pinComputerInfo();
void pinFileUtils();
void pinOptCommand();
void pinMyTerminalCommand();
void pinTemporaryDirEx();
void pinCommonFunctions();
void pinDesktopOperation();
void pinUsageDataWidget();

#endif
