// fontconfig and cairo keep process-wide caches (font patterns, scaled-font holdovers) that
// are never freed before exit; the leak checker of sanitizer builds would count them against
// every test that draws text. Only those libraries are excused.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}
