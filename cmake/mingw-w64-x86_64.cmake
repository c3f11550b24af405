# 64-bit Windows: the same sources, used to run the Windows tests on machines
# whose kernel cannot execute 32-bit programs (and so cannot run 32-bit Wine).
set(OSTERLIN_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
