/*
 * Pauses a read on another thread until the test lets it go. Hold, WaitUntilHeld and Release share
 * one mutex, one condition variable and two flags.
 */
#include "support/ReadGate.h"

#include <chrono>

namespace vocomet::test {

void ReadGate::Hold() const {
    std::unique_lock lock(m_mutex);
    m_held = true;
    m_changed.notify_all();
    // Returns after 10 s even if not released. Once released, every later Hold passes at once.
    m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
}

bool ReadGate::WaitUntilHeld() const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_held; });
}

void ReadGate::Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

}  // namespace vocomet::test
