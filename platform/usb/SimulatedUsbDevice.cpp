/*
 * Implements a simulated USB device handle and a bus that lists and opens such devices. Control
 * requests are answered synchronously under the mutex and logged: standard requests are handled
 * here, class and vendor requests by the subclass's HandleRequest. Submit queues bulk transfers
 * per endpoint, and they complete only when Pump, CompleteQueued or the clock thread serves them
 * through ServeTransfer. Completions are collected under the mutex and delivered by Finish after
 * it is released, so UsbTransfer::Complete never runs with the mutex held. Test hooks (failed
 * requests, stalls, shortened transfers, silence, unplugging) change how the queues are served.
 */
#include "platform/usb/SimulatedUsbDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::usb {

namespace {

constexpr std::uint8_t kGetStatus = 0;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kGetConfiguration = 8;
constexpr std::uint8_t kGetInterface = 10;

UsbStatus CopyOut(const std::vector<std::uint8_t>& answer, const SetupPacket& setup, std::uint8_t* data,
                  std::size_t& transferred) {
    // The answer is cut to wLength; an 18-byte device descriptor read with wLength 8 returns its
    // first 8 bytes.
    transferred = std::min<std::size_t>(answer.size(), setup.wLength);
    if (transferred > 0)
        std::memcpy(data, answer.data(), transferred);
    return UsbStatus::Ok;
}

}  // namespace

SimulatedUsbDevice::SimulatedUsbDevice(std::string path, DeviceDescriptor device,
                                       std::vector<ConfigurationDescriptor> configurations,
                                       std::map<std::uint8_t, std::u16string> strings,
                                       std::vector<std::uint16_t> languages)
    : m_path(std::move(path)),
      m_device(device),
      m_configurations(std::move(configurations)),
      m_strings(std::move(strings)),
      m_languages(std::move(languages)) {}

SimulatedUsbDevice::~SimulatedUsbDevice() {
    // The clock stops first so that no thread pumps while the queues are drained.
    StopClock();
    // Nothing may stay waiting on a device that is gone.
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [ep, queue] : m_queues)
            for (Queued& q : queue)
                done.push_back({q.transfer, UsbStatus::NoDevice, 0});
        m_queues.clear();
    }
    Finish(done);
}

std::string SimulatedUsbDevice::FriendlyName() const {
    const auto it = m_strings.find(m_device.iProduct);
    std::string name = "simulated ";
    if (it != m_strings.end())
        for (char16_t c : it->second)
            name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return name;
}

UsbStatus SimulatedUsbDevice::StandardRequest(const SetupPacket& setup, std::uint8_t* data,
                                              std::size_t& transferred) {
    if (setup.bRequest == kGetDescriptor && setup.IsIn()) {
        // wValue carries the descriptor type in its high byte and the index in its low byte.
        const std::uint8_t type = static_cast<std::uint8_t>(setup.wValue >> 8);
        const std::uint8_t index = static_cast<std::uint8_t>(setup.wValue & 0xFF);
        switch (type) {
        case kDescriptorDevice: return CopyOut(EncodeDeviceDescriptor(m_device), setup, data, transferred);
        case kDescriptorConfiguration:
            if (index >= m_configurations.size())
                return UsbStatus::Stall;
            return CopyOut(EncodeConfigurationDescriptor(m_configurations[index]), setup, data, transferred);
        case kDescriptorString: {
            // String index 0 is the language table; the request stalls when the device has no
            // languages.
            if (index == 0)
                return m_languages.empty() ? UsbStatus::Stall
                                           : CopyOut(EncodeLanguageTable(m_languages), setup, data, transferred);
            const auto it = m_strings.find(index);
            if (it == m_strings.end())
                return UsbStatus::Stall;
            return CopyOut(EncodeStringDescriptor(it->second), setup, data, transferred);
        }
        default: return UsbStatus::Stall;
        }
    }
    if (setup.bRequest == kGetInterface && setup.IsIn()) {
        // GET_INTERFACE stalls until SetAlternateSetting gives a value.
        if (!m_alternate)
            return UsbStatus::Stall;
        return CopyOut({*m_alternate}, setup, data, transferred);
    }
    if (setup.bRequest == kGetConfiguration && setup.IsIn())
        return CopyOut({m_configurations.empty() ? std::uint8_t{0} : m_configurations[0].bConfigurationValue}, setup,
                       data, transferred);
    if (setup.bRequest == kGetStatus && setup.IsIn())
        return CopyOut({0, 0}, setup, data, transferred);
    return UsbStatus::Stall;
}

UsbStatus SimulatedUsbDevice::Control(const SetupPacket& setup, std::uint8_t* data, std::size_t& transferred,
                                      std::chrono::milliseconds) {
    // transferred is cleared first, so every early return reports zero bytes.
    transferred = 0;
    if (setup.wLength > 0 && !data)
        return UsbStatus::Invalid;
    std::lock_guard<std::mutex> lock(m_mutex);
    LoggedRequest entry{setup, {}, UsbStatus::Ok};
    // OUT data goes into the log before the handler sees it.
    if (!setup.IsIn() && setup.wLength > 0)
        entry.data.assign(data, data + setup.wLength);
    UsbStatus status;
    // An unplugged device wins over a forced failure, and a forced failure wins over routing;
    // FailRequest(0xB2, 2) stalls the next two requests with bRequest 0xB2, whatever their type.
    if (!m_plugged) {
        status = UsbStatus::NoDevice;
    } else if (auto it = m_failRequests.find(setup.bRequest); it != m_failRequests.end() && it->second > 0) {
        --it->second;
        status = UsbStatus::Stall;
    } else if ((setup.bmRequestType & 0x60) == 0) {
        status = StandardRequest(setup, data, transferred);
    } else {
        status = HandleRequest(setup, data, transferred);
        // A successful OUT request always reports its full wLength, whatever the handler set.
        if (status == UsbStatus::Ok && !setup.IsIn())
            transferred = setup.wLength;
    }
    if (status != UsbStatus::Ok)
        transferred = 0;
    // For IN requests the log keeps only the bytes actually returned.
    if (setup.IsIn() && transferred > 0)
        entry.data.assign(data, data + transferred);
    entry.status = status;
    m_log.push_back(std::move(entry));
    return status;
}

UsbStatus SimulatedUsbDevice::Submit(const std::shared_ptr<UsbTransfer>& transfer) {
    if (!transfer)
        return UsbStatus::Invalid;
    UsbStatus status = UsbStatus::Ok;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A refused submission is also completed at once with the same status, so its completion
        // still fires.
        if (!m_plugged)
            status = UsbStatus::NoDevice;
        else if (transfer->Length() > 0 && !transfer->Buffer())
            status = UsbStatus::Invalid;
        else {
            ++m_submitted;
            // Each endpoint keeps its own FIFO queue.
            m_queues[transfer->Endpoint()].push_back({transfer});
        }
    }
    if (status != UsbStatus::Ok)
        transfer->Complete(status, 0);
    return status;
}

void SimulatedUsbDevice::Cancel(const UsbTransfer& transfer) {
    std::shared_ptr<UsbTransfer> taken;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto q = m_queues.find(transfer.Endpoint());
        if (q == m_queues.end())
            return;
        // Transfers are matched by address; one that is no longer queued (served, aborted, or on
        // another endpoint) is left alone.
        auto it = std::find_if(q->second.begin(), q->second.end(),
                               [&](const Queued& e) { return e.transfer.get() == &transfer; });
        if (it == q->second.end())
            return;
        taken = it->transfer;
        q->second.erase(it);
    }
    taken->Complete(UsbStatus::Cancelled, 0);
}

UsbStatus SimulatedUsbDevice::AbortPipe(std::uint8_t endpoint) {
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Unplug has already emptied the queues, so an unplugged device only reports NoDevice.
        if (!m_plugged)
            return UsbStatus::NoDevice;
        auto q = m_queues.find(endpoint);
        if (q != m_queues.end()) {
            for (Queued& e : q->second)
                done.push_back({e.transfer, UsbStatus::Cancelled, 0});
            q->second.clear();
        }
    }
    Finish(done);
    return UsbStatus::Ok;
}

UsbStatus SimulatedUsbDevice::ResetPipe(std::uint8_t endpoint) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_plugged)
        return UsbStatus::NoDevice;
    // Only the stall mark is cleared; queued transfers stay as they are.
    m_stalled.erase(endpoint);
    return UsbStatus::Ok;
}

UsbStatus SimulatedUsbDevice::GetAlternateSetting(std::uint8_t interfaceNumber, std::uint8_t& alternate) {
    // A standard IN request to an interface: wIndex is the interface number and one byte is
    // wanted.
    SetupPacket setup{0x81, kGetInterface, 0, interfaceNumber, 1};
    std::size_t n = 0;
    const UsbStatus status = Control(setup, &alternate, n, std::chrono::milliseconds(1000));
    // A success that returned no byte is reported as Error.
    return status == UsbStatus::Ok && n != 1 ? UsbStatus::Error : status;
}

std::size_t SimulatedUsbDevice::Outstanding() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& [ep, queue] : m_queues)
        n += queue.size();
    return n;
}

std::size_t SimulatedUsbDevice::QueuedOn(std::uint8_t endpoint) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto q = m_queues.find(endpoint);
    return q == m_queues.end() ? 0 : q->second.size();
}

std::size_t SimulatedUsbDevice::TotalSubmitted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_submitted;
}

// Called with the mutex held. It returns true only when the transfer left the queue and a
// completion was added to done.
bool SimulatedUsbDevice::ServeAt(std::uint8_t endpoint, std::size_t index, std::vector<Completion>& done) {
    auto q = m_queues.find(endpoint);
    if (q == m_queues.end() || index >= q->second.size())
        return false;
    const std::shared_ptr<UsbTransfer> transfer = q->second[index].transfer;
    // A stalled endpoint fails its transfer even while the device is silent.
    if (m_stalled.count(endpoint)) {
        q->second.erase(q->second.begin() + static_cast<std::ptrdiff_t>(index));
        done.push_back({transfer, UsbStatus::Stall, 0});
        return true;
    }
    if (m_silent)
        return false;
    std::size_t limit = transfer->Length();
    const auto shortIt = m_shortNext.find(endpoint);
    // ShortenNextTransfer(0x86, 10) makes the next served 512-byte transfer on 0x86 move 10 bytes;
    // later transfers move their full length.
    if (shortIt != m_shortNext.end())
        limit = std::min(limit, shortIt->second);
    const std::optional<std::size_t> moved = ServeTransfer(*transfer, limit);
    // Not served: the transfer and any pending shortening stay for a later try.
    if (!moved)
        return false;
    if (shortIt != m_shortNext.end())
        m_shortNext.erase(shortIt);
    q->second.erase(q->second.begin() + static_cast<std::ptrdiff_t>(index));
    // The actual count is clamped to limit, even if ServeTransfer reports more.
    done.push_back({transfer, UsbStatus::Ok, std::min(*moved, limit)});
    return true;
}

void SimulatedUsbDevice::Finish(std::vector<Completion>& done) {
    for (Completion& c : done)
        c.transfer->Complete(c.status, c.actual);
    done.clear();
}

std::size_t SimulatedUsbDevice::Pump(std::size_t maxTransfers) {
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged)
            return 0;
        // Round robin over the endpoints, each in its own queue order.
        bool progress = true;
        // Each pass serves at most the head of each endpoint's queue, and passes repeat while any
        // endpoint made progress. With maxTransfers 3 and two endpoints each holding two ready
        // transfers, pass one serves both endpoints, and pass two serves one more before the cap
        // stops it.
        while (progress && done.size() < maxTransfers) {
            progress = false;
            for (auto& [ep, queue] : m_queues) {
                if (done.size() >= maxTransfers)
                    break;
                if (!queue.empty() && ServeAt(ep, 0, done))
                    progress = true;
            }
        }
    }
    const std::size_t n = done.size();
    Finish(done);
    return n;
}

bool SimulatedUsbDevice::CompleteQueued(std::uint8_t endpoint, std::size_t index) {
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged || !ServeAt(endpoint, index, done))
            return false;
    }
    Finish(done);
    return true;
}

void SimulatedUsbDevice::StartClock(std::chrono::microseconds period, std::size_t perTick) {
    // Any earlier thread is joined before the stop flag is cleared for the new one.
    StopClock();
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        m_clockStop = false;
    }
    m_clock = std::thread([this, period, perTick] {
        std::unique_lock<std::mutex> lock(m_clockMutex);
        while (!m_clockStop) {
            // Pump runs with the clock mutex released so StopClock can set the flag meanwhile;
            // wait_for returns early once it is set.
            lock.unlock();
            Pump(perTick);
            lock.lock();
            m_clockWake.wait_for(lock, period, [this] { return m_clockStop; });
        }
    });
}

void SimulatedUsbDevice::PaceStreams(std::function<SteadyClock::time_point()> now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paceClock = std::move(now);
}

std::optional<SimulatedUsbDevice::SteadyClock::time_point> SimulatedUsbDevice::PaceNow() const {
    if (!m_paceClock)
        return std::nullopt;
    return m_paceClock();
}

bool SimulatedUsbDevice::StreamPace::Allows(std::uint64_t end, std::optional<SteadyClock::time_point> now,
                                            double framesPerSecond, std::size_t bytesPerFrame) const {
    // Without a pace clock every byte is due at once.
    if (!now)
        return true;
    // A stream that has not moved past its restart point is always allowed.
    if (end <= startByte)
        return true;
    // At 22050 frames/s and 32 bytes per frame, 10 ms after a restart gives floor(220.5) = 220
    // frames, which is 7040 bytes; elapsed time below zero counts as zero.
    const double elapsed = std::chrono::duration<double>(*now - start).count();
    const double dueFrames = std::floor(std::max(0.0, elapsed) * framesPerSecond);
    return static_cast<double>(end - startByte) <= dueFrames * static_cast<double>(bytesPerFrame);
}

void SimulatedUsbDevice::StopClock() {
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        m_clockStop = true;
    }
    m_clockWake.notify_all();
    // Both the subclass and base destructors call this; after the first join the thread is no
    // longer joinable, so the second call only sets the flag.
    if (m_clock.joinable())
        m_clock.join();
}

void SimulatedUsbDevice::FailRequest(std::uint8_t bRequest, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new count replaces the old one, and 0 turns the failure off.
    m_failRequests[bRequest] = count;
}

void SimulatedUsbDevice::ShortenNextTransfer(std::uint8_t endpoint, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shortNext[endpoint] = bytes;
}

void SimulatedUsbDevice::StallEndpoint(std::uint8_t endpoint) {
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The stall lasts: later transfers on this endpoint fail when served until ResetPipe or
        // Replug.
        m_stalled.insert(endpoint);
        auto q = m_queues.find(endpoint);
        if (q != m_queues.end()) {
            for (Queued& e : q->second)
                done.push_back({e.transfer, UsbStatus::Stall, 0});
            q->second.clear();
        }
    }
    Finish(done);
}

void SimulatedUsbDevice::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // While silent, transfers stay queued, but stalled endpoints still complete theirs.
    m_silent = silent;
}

void SimulatedUsbDevice::SetAlternateSetting(std::optional<std::uint8_t> alternate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alternate = alternate;
}

void SimulatedUsbDevice::Unplug() {
    std::vector<Completion> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Pending transfers fail with NoDevice, and later Submit, Control and Pump calls see the
        // unplugged state.
        m_plugged = false;
        for (auto& [ep, queue] : m_queues)
            for (Queued& e : queue)
                done.push_back({e.transfer, UsbStatus::NoDevice, 0});
        m_queues.clear();
    }
    Finish(done);
}

void SimulatedUsbDevice::Replug() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = true;
    // Replugging clears stalls but keeps forced failures and pending shortenings.
    m_stalled.clear();
}

std::vector<LoggedRequest> SimulatedUsbDevice::RequestLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void SimulatedUsbDevice::ClearRequestLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

// --- bus ----------------------------------------------------------------------

void SimulatedUsbBus::Add(const std::string& kind, std::shared_ptr<SimulatedUsbDevice> device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.emplace(kind, std::move(device));
}

std::vector<std::shared_ptr<SimulatedUsbDevice>> SimulatedUsbBus::Plugged(const std::string& kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<SimulatedUsbDevice>> found;
    const auto [first, last] = m_devices.equal_range(kind);
    for (auto it = first; it != last; ++it)
        if (it->second->IsPlugged())
            found.push_back(it->second);
    return found;
}

std::vector<std::string> SimulatedUsbBus::Present(const std::string& kind) {
    std::vector<std::string> paths;
    for (const auto& d : Plugged(kind))
        paths.push_back(d->Path());
    return paths;
}

std::shared_ptr<UsbDeviceHandle> SimulatedUsbBus::Open(const std::string& kind, std::size_t index) {
    const auto found = Plugged(kind);
    // An index past the plugged devices gives nullptr.
    return index < found.size() ? found[index] : nullptr;
}

bool SimulatedUsbBus::BootsWithoutFirmware(const std::string& kind) {
    const auto found = Plugged(kind);
    // The first plugged device of the kind answers; with none, the result is false.
    return !found.empty() && found.front()->BootsWithoutFirmware();
}

}  // namespace platform::usb
