// The Objective-C runtime registers each class at load time and keeps its tables for the life of
// the process; LeakSanitizer would report them at exit, in this binary's test discovery too,
// before any suppression file is in force. The runtime's unwinding stops at its own allocator,
// so that is what is matched; instances come from its calloc and stay reported.

extern "C" __attribute__ ((visibility ("default"))) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:objc_malloc\n";
}
