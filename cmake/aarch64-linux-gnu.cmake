# SPDX-License-Identifier: LGPL-2.1-or-later
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake: build for AArch64
# with Debian's g++-aarch64-linux-gnu and the arm64 multiarch Qt packages.
set(BRIVON_CROSS_TRIPLET aarch64-linux-gnu)
set(BRIVON_CROSS_PROCESSOR aarch64)
set(BRIVON_CROSS_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
