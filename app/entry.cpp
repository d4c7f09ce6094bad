// The application's one entry point; the host calls it once the window exists.
extern "C" __attribute__((visibility("default"))) int qorvel_app_main() { return 0; }
