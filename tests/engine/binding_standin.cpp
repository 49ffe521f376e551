// One function, built twice: into a library the test program links (the definition the program's
// own libraries offer) and into one only an application stand-in links (the definition among the
// application library's own).
extern "C" __attribute__((visibility("default"))) const char* kestrova_standin_binding() {
    return KESTROVA_STANDIN_BINDING;
}
