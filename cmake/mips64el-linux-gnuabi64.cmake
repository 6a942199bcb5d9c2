# SPDX-License-Identifier: LGPL-2.1-or-later
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mips64el-linux-gnuabi64.cmake: build for
# 64-bit little-endian MIPS (Loongson) with Debian's g++-mips64el-linux-gnuabi64
# and the mips64el multiarch Qt packages.
set(BRIVON_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(BRIVON_CROSS_PROCESSOR mips64)
set(BRIVON_CROSS_DEB_ARCH mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
