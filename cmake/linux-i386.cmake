# The host and the tests that load the real .gau files: 32-bit Linux programs. Where the
# kernel cannot execute them, ./run passes PANEL_EMULATOR (qemu-i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
# SSE2 doubles, as the modules compute them: no x87 extended precision between steps.
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
if(PANEL_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PANEL_EMULATOR})
endif()
