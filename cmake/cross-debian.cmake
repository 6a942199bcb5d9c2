# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build against Debian's multiarch packages of the target architecture
# (libraries and headers under /usr/lib/TRIPLET and /usr/include/TRIPLET, no
# separate sysroot). Included by the per-architecture toolchain files, which set
# BRIVON_CROSS_TRIPLET, BRIVON_CROSS_PROCESSOR and BRIVON_CROSS_DEB_ARCH (the
# Debian architecture, for the package build) first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${BRIVON_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${BRIVON_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BRIVON_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${BRIVON_CROSS_TRIPLET})

# Programs (moc, rcc, uic, lrelease) are the build machine's; Qt's package files
# for the target already name the architecture-independent /usr/lib/qt5/bin ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config must describe the target's libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${BRIVON_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
