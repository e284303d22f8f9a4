// The AddressSanitizer's defaults (ASAN_OPTIONS still wins): Humble's rcutils frees
// its string maps with a sized delete of another size, which would end every node.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
