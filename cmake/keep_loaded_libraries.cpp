// Linked into every program of a sanitizer build. The GL driver loads its back end with
// dlopen and unloads it when the display closes; LeakSanitizer reports at exit, by which
// time the library's code and data are gone: its allocations look leaked (nothing in its
// globals points at them any more) and their stacks name no library that a suppression
// could match. Keeping every library until exit avoids both.
extern "C" int dlclose(void*) {
    return 0;
}
