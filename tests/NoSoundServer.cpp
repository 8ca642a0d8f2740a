// The tests' sound goes through the ALSA devices they configure, never a
// sound server. PortAudio probes for a JACK server whenever it starts, and
// the probe leaves a metadata folder in /dev/shm behind even when no server
// runs. This definition, linked into every test program, stands in front of
// the client library's: the probe finds no server, as on a machine without
// one, and writes nothing.

extern "C" void* jack_client_open(const char* /*name*/, int /*options*/, int* status, ...) {
    constexpr int kFailure = 0x01;        // the overall operation failed
    constexpr int kServerFailed = 0x10;   // no connection to a server
    if (status)
        *status = kFailure | kServerFailed;
    return nullptr;
}
