// The binding stand-in's call of a function that both its own library and the test program's
// define (binding_standin.cpp).
extern "C" const char* kestrova_standin_binding();

extern "C" __attribute__((visibility("default"))) const char* kestrova_standin_binding_reached() {
    return kestrova_standin_binding();
}
