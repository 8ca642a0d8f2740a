/*
 * Implements the transport's shared pieces and chooses the process-wide bus. Each transfer keeps
 * its completion state behind its own mutex and condition variable, so a waiter on any thread
 * wakes when the transport completes it. Settings come from the profile and are then overridden by
 * the environment. MakeBus turns them into a SettingsBus that sends each simulated kind to a paced
 * simulator on its own clock and every other configured kind to a libusb bus. CurrentBus builds
 * the global bus on first use, and InstallBus and ScopedUsbBus swap it under one mutex.
 */
#include "platform/usb/UsbTransport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/ProfileStore.h"
#include "platform/usb/LibusbBus.h"
#include "platform/usb/SimulatedAudioBox.h"
#include "platform/usb/SimulatedRendal.h"

namespace platform::usb {

const char* StatusText(UsbStatus status) {
    switch (status) {
    case UsbStatus::Ok: return "ok";
    case UsbStatus::Stall: return "stalled";
    case UsbStatus::Cancelled: return "cancelled";
    case UsbStatus::NoDevice: return "no device";
    case UsbStatus::Timeout: return "timed out";
    case UsbStatus::Overflow: return "overflow";
    case UsbStatus::Access: return "access refused";
    case UsbStatus::Busy: return "busy";
    case UsbStatus::Invalid: return "invalid request";
    case UsbStatus::Error: return "error";
    }
    // Reached only for a value outside the listed enumerators, for example an integer cast to
    // UsbStatus, so callers always get a non-null text.
    return "error";
}

// --- transfer ----------------------------------------------------------------

UsbTransfer::UsbTransfer(std::uint8_t endpoint, EndpointType type, std::uint8_t* buffer, std::size_t length,
                         std::size_t isoPackets)
    : m_endpoint(endpoint), m_type(type), m_buffer(buffer), m_length(length), m_isoPackets(isoPackets) {}

bool UsbTransfer::IsComplete() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_complete;
}

bool UsbTransfer::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate guards against spurious wakeups and is checked before waiting, so an already
    // complete transfer returns true at once, even with a zero timeout.
    return m_done.wait_for(lock, timeout, [this] { return m_complete; });
}

void UsbTransfer::Wait() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_complete; });
}

UsbStatus UsbTransfer::Status() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

std::size_t UsbTransfer::Actual() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_actual;
}

bool UsbTransfer::Complete(UsbStatus status, std::size_t actual) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Makes completion happen once: a cancel racing a normal completion leaves whichever came
        // first, and the loser learns it from the false result.
        if (m_complete)
            return false;
        m_complete = true;
        m_status = status;
        // The count is clamped to the buffer, so a transport reporting 600 bytes on a 512-byte
        // transfer records 512.
        m_actual = std::min(actual, m_length);
        // Notifying while still holding the lock means a waiter cannot see m_complete without the
        // status and count set beside it.
        m_done.notify_all();
    }
    return true;
}

// --- handle ------------------------------------------------------------------

std::uint32_t UsbDeviceHandle::GetTransferSize(std::uint8_t endpoint) const {
    std::lock_guard<std::mutex> lock(m_sizeMutex);
    const auto it = m_transferSizes.find(endpoint);
    // Endpoints never set report 4096.
    return it == m_transferSizes.end() ? 4096 : it->second;
}

void UsbDeviceHandle::SetTransferSize(std::uint8_t endpoint, std::uint32_t size) {
    std::lock_guard<std::mutex> lock(m_sizeMutex);
    m_transferSizes[endpoint] = size;
}

// --- settings ----------------------------------------------------------------

std::optional<UsbId> ParseUsbId(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto hex = [](const std::string& s) -> std::optional<std::uint16_t> {
        // Accepts one to four hex digits per side, so "1234:abcd" gives vendor 0x1234 and product
        // 0xABCD, while "12345:1", ":1" and "1:" fail.
        if (s.empty() || s.size() > 4)
            return std::nullopt;
        unsigned v = 0;
        for (char c : s) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        return static_cast<std::uint16_t>(v);
    };
    const auto vendor = hex(text.substr(0, colon));
    // Everything after the first colon is the product, so "1:2:3" fails because the second colon
    // is not a hex digit.
    const auto product = hex(text.substr(colon + 1));
    if (!vendor || !product)
        return std::nullopt;
    return UsbId{*vendor, *product};
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void ApplySimulate(UsbSettings& settings, const std::string& list) {
    // Both flags are cleared first, so an empty list, or one with no known name, simulates
    // nothing. Names not listed below are ignored.
    settings.simulateRendal = settings.simulateAudioBox = false;
    std::stringstream in(Lower(list));
    std::string item;
    while (std::getline(in, item, ',')) {
        // After lowering and stripping spaces, " Rendal = 0x05" becomes "rendal=0x05".
        item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }),
                   item.end());
        // "rendal" or "rendal=0x05": the configuration byte it reports.
        const auto eq = item.find('=');
        const std::string name = item.substr(0, eq);
        if (name == "rendal") {
            settings.simulateRendal = true;
            if (eq != std::string::npos) {
                char* end = nullptr;
                // Base 0 lets strtol read the prefix, so "0x05" gives 5 and "010" gives 8. The
                // whole rest must parse as a number in 0..255, otherwise the default byte stays
                // unchanged.
                const long v = std::strtol(item.c_str() + eq + 1, &end, 0);
                if (end && *end == '\0' && v >= 0 && v <= 255)
                    settings.rendalConfigurationByte = static_cast<int>(v);
            }
        } else if (name == "audiobox" || name == "box") {
            settings.simulateAudioBox = true;
        } else if (name == "all" || name == "1" || name == "yes") {
            settings.simulateRendal = settings.simulateAudioBox = true;
        }
    }
}

}  // namespace

UsbSettings UsbSettings::Read(ProfileStore* profile) {
    UsbSettings settings;
    const struct {
        const char* kind;
        const char* key;
        const char* env;
    } ids[] = {{kRendalDeviceKind, "Rendal", "VOCOMET_USB_RENDAL"},
               {kAudioBoxDeviceKind, "Audio Box", "VOCOMET_USB_AUDIOBOX"}};
    for (const auto& entry : ids) {
        std::string text = profile ? profile->ReadString("USB Devices", entry.key) : std::string();
        // An environment variable that is set wins even when it is empty. The empty text then
        // fails to parse, so the kind gets no id even if the profile gave one.
        if (const char* env = std::getenv(entry.env))
            text = env;
        if (const auto id = ParseUsbId(text))
            settings.ids[entry.kind] = *id;
    }
    std::string simulate = profile ? profile->ReadString("USB Devices", "Simulate") : std::string();
    // Like the ids, a set but empty VOCOMET_USB_SIMULATE replaces the profile's list, and
    // ApplySimulate then turns both simulators off.
    if (const char* env = std::getenv("VOCOMET_USB_SIMULATE"))
        simulate = env;
    ApplySimulate(settings, simulate);
    return settings;
}

// --- buses -------------------------------------------------------------------

namespace {

// Kinds the settings simulate go to the simulated bus, the others to libusb.
class SettingsBus final : public UsbBus {
public:
    SettingsBus(std::shared_ptr<SimulatedUsbBus> simulated, std::set<std::string> simulatedKinds,
                std::shared_ptr<LibusbBus> system)
        : m_simulated(std::move(simulated)), m_kinds(std::move(simulatedKinds)), m_system(std::move(system)) {}

    std::vector<std::string> Present(const std::string& kind) override {
        if (m_kinds.count(kind))
            return m_simulated->Present(kind);
        // A kind that is neither simulated nor given an id has no system bus behind it, so it is
        // never present and never opens.
        return m_system ? m_system->Present(kind) : std::vector<std::string>();
    }
    std::shared_ptr<UsbDeviceHandle> Open(const std::string& kind, std::size_t index) override {
        if (m_kinds.count(kind))
            return m_simulated->Open(kind, index);
        return m_system ? m_system->Open(kind, index) : nullptr;
    }
    bool BootsWithoutFirmware(const std::string& kind) override {
        // Only simulated kinds can report this. A system device always answers false, whatever the
        // simulated bus would say.
        return m_kinds.count(kind) && m_simulated->BootsWithoutFirmware(kind);
    }

private:
    std::shared_ptr<SimulatedUsbBus> m_simulated;
    std::set<std::string> m_kinds;
    std::shared_ptr<LibusbBus> m_system;
};

std::mutex g_busMutex;
std::shared_ptr<UsbBus> g_bus;

}  // namespace

// How often the clock of a simulated device looks at its queues: well
// within a block of either device at any of its rates (23 ms and more).
constexpr std::chrono::milliseconds kSimulatedDeviceTick{5};

std::shared_ptr<UsbBus> MakeBus(const UsbSettings& settings) {
    auto simulated = std::make_shared<SimulatedUsbBus>();
    std::set<std::string> kinds;
    std::map<std::string, UsbId> ids = settings.ids;
    if (settings.simulateRendal) {
        // The byte has already been limited to 0..255 by ApplySimulate or left at its default, so
        // the narrowing cast keeps its value.
        auto device = std::make_shared<SimulatedRendal>(static_cast<std::uint8_t>(settings.rendalConfigurationByte));
        // The system keeps its own pace; the clock only has to look often
        // enough that a block is never late by much.
        device->PaceStreams();
        device->StartClock(kSimulatedDeviceTick);
        simulated->Add(kRendalDeviceKind, device);
        kinds.insert(kRendalDeviceKind);
        // The simulated kind's id is dropped so the libusb bus is never asked for a device the
        // simulator stands for.
        ids.erase(kRendalDeviceKind);
    }
    if (settings.simulateAudioBox) {
        auto device = std::make_shared<SimulatedAudioBox>();
        // No machine without the box has its firmware file: the simulated
        // box runs without it.
        device->SetBootsWithoutFirmware(true);
        // At the rate of its last DSP setup, whichever the user picked.
        device->PaceStreams();
        device->StartClock(kSimulatedDeviceTick);
        simulated->Add(kAudioBoxDeviceKind, device);
        kinds.insert(kAudioBoxDeviceKind);
        ids.erase(kAudioBoxDeviceKind);
    }
    std::shared_ptr<LibusbBus> system;
    // No libusb bus is made when every configured kind is simulated or none has an id.
    if (!ids.empty())
        system = std::make_shared<LibusbBus>(std::move(ids));
    return std::make_shared<SettingsBus>(std::move(simulated), std::move(kinds), std::move(system));
}

std::shared_ptr<UsbBus> CurrentBus() {
    std::lock_guard<std::mutex> lock(g_busMutex);
    // Built from the environment alone (no profile). After an InstallBus of null, the next call
    // builds a fresh bus this way.
    if (!g_bus)
        g_bus = MakeBus(UsbSettings::Read(nullptr));
    return g_bus;
}

void InstallBus(std::shared_ptr<UsbBus> bus) {
    std::shared_ptr<UsbBus> old;
    {
        std::lock_guard<std::mutex> lock(g_busMutex);
        old = std::move(g_bus);
        g_bus = std::move(bus);
    }
    // The old bus goes outside the lock (it may join threads).
}

void ConfigureUsbDevices(ProfileStore* profile) { InstallBus(MakeBus(UsbSettings::Read(profile))); }

// The earlier bus, possibly null, is kept alive in m_previous for the whole scope.
ScopedUsbBus::ScopedUsbBus(std::shared_ptr<UsbBus> bus) {
    std::lock_guard<std::mutex> lock(g_busMutex);
    m_previous = std::move(g_bus);
    g_bus = std::move(bus);
}

// Restoring a null previous bus leaves CurrentBus to rebuild one from the environment on its next
// call.
ScopedUsbBus::~ScopedUsbBus() { InstallBus(std::move(m_previous)); }

}  // namespace platform::usb
