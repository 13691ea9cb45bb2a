// The DLL entry point: the modules have no run-time to start and allocate nothing, so
// every notification simply succeeds.
extern "C" int __stdcall DllMainCRTStartup(void*, unsigned, void*) { return 1; }
