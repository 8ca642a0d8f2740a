/*
 * Simulates the sixteen-channel system on top of the shared streaming base. The constructor gives
 * the base its descriptors and strings. HandleRequest lets StreamRequest take sample, play and
 * stop, then answers the configuration read and records control words. ServeTransfer asks the base
 * whether stream bytes are due, then says what they are: it fills bulk IN transfers from the ramp
 * stream and stores the words of bulk OUT transfers. The recorded words are read back under the
 * same mutex that guards the serving path.
 */
#include "platform/usb/SimulatedRendal.h"

#include <cstring>

#include "platform/ByteCodec.h"

namespace platform::usb {

namespace {

ConfigurationDescriptor RendalConfiguration() {
    // Each entry is a 7-byte endpoint descriptor with attributes 2 (bulk), 512-byte packets and
    // interval 0, so the interface has one bulk OUT and one bulk IN pipe.
    return VendorConfiguration(250, {{7, kDescriptorEndpoint, SimulatedRendal::kBulkOut, 2, 512, 0},
                                     {7, kDescriptorEndpoint, SimulatedRendal::kBulkIn, 2, 512, 0}});
}

DeviceDescriptor RendalDevice() {
    DeviceDescriptor d = VendorDeviceDescriptor(0x0200, SimulatedRendal::kVendorId, SimulatedRendal::kProductId);
    // String indices 1 to 3 match the string table passed to the base in the constructor;
    // FriendlyName reads the product string through iProduct.
    d.iManufacturer = 1;
    d.iProduct = 2;
    d.iSerialNumber = 3;
    return d;
}

}  // namespace

SimulatedRendal::SimulatedRendal(std::uint8_t configurationByte, std::string path)
    : SimulatedStreamingDevice(std::move(path), RendalDevice(), {RendalConfiguration()},
                               {{1, u"Halvern"}, {2, u"Rendal USB 2"}, {3, u"SIM0001"}}, {0x0409}),
      m_configurationByte(configurationByte) {}

// The clock thread reaches ServeTransfer of this object through Pump, so it has to stop here,
// before this class's members are destroyed, and not only in the base destructor.
SimulatedRendal::~SimulatedRendal() { StopClock(); }

std::int16_t SimulatedRendal::SampleWord(std::uint64_t frame, int word) {
    // The last word is the low 16 bits of the frame number; frame 70000 gives 4464.
    if (word == kWords - 1)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(frame & 0xFFFF));
    // A ramp of its own slope and offset per channel, wrapping in 16 bits.
    const std::uint64_t v = frame * static_cast<std::uint64_t>(word + 1) + static_cast<std::uint64_t>(word) * 0x1111;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

std::uint16_t SimulatedRendal::UnreverseWord(std::uint16_t sent) {
    std::uint16_t w = 0;
    // Bit b moves to bit 15 - b, so 0x0001 becomes 0x8000 and 0x8000 becomes 0x0001.
    for (int b = 0; b < 16; ++b)
        if (sent & (1u << b))
            w = static_cast<std::uint16_t>(w | (1u << (15 - b)));
    return w;
}

float SimulatedRendal::DecodePlayWord(std::uint16_t sent) {
    // The unreversed word 0 decodes to -1.0, 32767 to 0.0, and 65535 to about 1.00003.
    return static_cast<float>(static_cast<double>(UnreverseWord(sent)) / 32767.0 - 1.0);
}

UsbStatus SimulatedRendal::HandleRequest(const SetupPacket& setup, std::uint8_t* data, std::size_t& transferred) {
    // Vendor requests to the device only.
    if ((setup.bmRequestType & 0x7F) != 0x40)
        return UsbStatus::Stall;
    if (const std::optional<UsbStatus> status = StreamRequest(setup))
        return *status;
    switch (setup.bRequest) {
    case kReadConfig:
        if (!setup.IsIn() || setup.wValue != 7)
            return UsbStatus::Stall;
        // With wLength 0 the data pointer may be null, so nothing is written.
        if (setup.wLength > 0) {
            std::memset(data, 0, setup.wLength);
            data[0] = m_configurationByte;
        }
        // The reply is as long as the host asked, zero-padded after the configuration byte.
        transferred = setup.wLength;
        return UsbStatus::Ok;
    case kControl:
        // Only OUT requests with exactly two bytes are taken; Control then reports the full
        // wLength as transferred.
        if (setup.IsIn() || setup.wLength != 2)
            return UsbStatus::Stall;
        m_controls.push_back({setup.wValue, data[0], data[1]});
        return UsbStatus::Ok;
    default: return UsbStatus::Stall;
    }
}

std::optional<std::size_t> SimulatedRendal::ServeTransfer(const UsbTransfer& transfer, std::size_t limit) {
    if (transfer.Endpoint() == kBulkIn) {
        // first is the offset of this transfer in the endless stream; nullopt leaves the transfer
        // queued until sampling starts or the bytes are due.
        const std::optional<std::uint64_t> first = SendSampleBytes(limit, kFrameRate, kFrameBytes);
        if (!first)
            return std::nullopt;
        std::uint8_t* out = transfer.Buffer();
        for (std::size_t i = 0; i < limit; ++i) {
            const std::uint64_t at = *first + i;
            // Because offsets are global, a short transfer can end mid-frame; for example, offset
            // 33 is frame 1, word 0, high byte.
            const std::uint64_t frame = at / kFrameBytes;
            const int word = static_cast<int>((at % kFrameBytes) / 2);
            const auto w = static_cast<std::uint16_t>(SampleWord(frame, word));
            out[i] = (at & 1) ? static_cast<std::uint8_t>(w >> 8) : static_cast<std::uint8_t>(w & 0xFF);
        }
        return limit;
    }
    if (transfer.Endpoint() == kBulkOut) {
        // When the base refuses the bytes, the transfer stays queued and nothing is recorded.
        if (!TakePlayBytes(limit, kFrameRate, kPlayWordBytes))
            return std::nullopt;
        const std::uint8_t* in = transfer.Buffer();
        for (std::size_t i = 0; i + kPlayWordBytes <= limit; i += kPlayWordBytes)
            m_played.push_back(GetU16LE(in + i));
        return limit;
    }
    return std::nullopt;
}

std::vector<float> SimulatedRendal::PlayedSamples() const {
    // The clock thread appends to m_played under this mutex, so readers take it as well.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<float> out;
    out.reserve(m_played.size());
    for (std::uint16_t w : m_played)
        out.push_back(DecodePlayWord(w));
    return out;
}

std::vector<std::uint16_t> SimulatedRendal::PlayedWords() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_played;
}

std::vector<SimulatedRendal::ControlWord> SimulatedRendal::ControlWords() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controls;
}

}  // namespace platform::usb
