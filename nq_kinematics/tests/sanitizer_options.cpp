// Defaults the AddressSanitizer reads before ASAN_OPTIONS (which still wins for the
// options it names). Humble's rcutils frees its string maps with a sized delete of
// another size: every node's creation would end the program, though no code of ours
// is at fault.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
