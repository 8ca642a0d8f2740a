#pragma once
// Holds a read on another thread (a background fill's) until the test lets
// it go: the read says it is held and waits; the test waits for that, does
// what must happen meanwhile (cut the source, copy out), then releases it.

#include <condition_variable>
#include <mutex>

namespace vocomet::test {

class ReadGate {
public:
    // On the reading thread: says a read is held, then waits for Release.
    // The wait is bounded, so that code that waits for the held read ends
    // its test with a failure rather than hanging it.
    void Hold() const;
    // True once a read is held (false after 30 s).
    bool WaitUntilHeld() const;
    // Lets the held read, and every later one, go on.
    void Release();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_held = false;
    bool m_released = false;
};

}  // namespace vocomet::test
