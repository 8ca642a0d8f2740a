/*
 * Simulates a vendor-class USB audio device with nine bulk endpoints. Control requests go to
 * HandleRequest: it boots a DSP from firmware, answers a status read and stores two 64-byte setup
 * blocks, from which it takes an FFT size and a sample rate. ServeTransfer serves three of the
 * pipes. The sample pipe yields a generated stream of frames and spectra, paced by the streaming
 * base class at m_rate. The play pipe turns incoming stereo frames into float channels, and the
 * firmware pipe collects bytes only between boot start and boot stop. The locked accessors at the
 * end let a test set boot outcomes and inspect what the device received.
 */
#include "platform/usb/SimulatedAudioBox.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteCodec.h"

namespace platform::usb {

namespace {

// Pipe n is endpoint descriptor n of the interface.
constexpr std::array<std::uint8_t, SimulatedAudioBox::kPipeCount> kPipes = {0x81, 0x01, 0x02, 0x82, 0x03,
                                                                           0x83, 0x04, 0x84, 0x88};

ConfigurationDescriptor BoxConfiguration() {
    std::vector<EndpointDescriptor> endpoints;
    for (std::uint8_t address : kPipes)
        endpoints.push_back({7, kDescriptorEndpoint, address, 2, 64, 0});
    return VendorConfiguration(200, std::move(endpoints));
}

DeviceDescriptor BoxDevice() {
    DeviceDescriptor d =
        VendorDeviceDescriptor(0x0110, SimulatedAudioBox::kVendorId, SimulatedAudioBox::kProductId);
    d.iProduct = 1;
    return d;
}

}  // namespace

std::uint8_t SimulatedAudioBox::PipeEndpoint(int pipe) {
    // A pipe outside 0..kPipeCount-1 maps to 0 rather than indexing past the table.
    return pipe >= 0 && pipe < kPipeCount ? kPipes[static_cast<std::size_t>(pipe)] : 0;
}

SimulatedAudioBox::SimulatedAudioBox(std::string path)
    : SimulatedStreamingDevice(std::move(path), BoxDevice(), {BoxConfiguration()}, {{1, u"Sonetta audio box"}},
                               {0x0409}) {}

SimulatedAudioBox::~SimulatedAudioBox() { StopClock(); }

// Word 1 is the frame number modulo 2^23, so it is never negative. Word 0 steps by 4099 per frame
// and is shifted into [-2^23, 2^23); for example, frame 1 gives 4099 - 8388608 = -8384509.
std::int32_t SimulatedAudioBox::SampleWord(std::uint64_t frame, int word) {
    if (word == 1)
        return static_cast<std::int32_t>(frame % (1u << 23));
    // A ramp over the whole 24-bit range, wrapping.
    return static_cast<std::int32_t>((frame * 4099) % (1u << 24)) - (1 << 23);
}

// Each block starts with kFramesPerBlock frames of two 32-bit words. The floats of
// kFramesPerBlock/m_fftSize spectra follow, each m_fftSize/2 values long, and any remaining slots
// read 0. Every value goes out little-endian. For example, offset 13 is byte 1 of word 1 of frame
// 1 in the block.
std::uint8_t SimulatedAudioBox::SampleStreamByte(std::uint64_t at) const {
    const std::uint64_t block = at / kSampleBlockBytes;
    const std::size_t offset = static_cast<std::size_t>(at % kSampleBlockBytes);
    std::uint32_t value;
    if (offset < kFramesPerBlock * 8) {
        const std::uint64_t frame = block * kFramesPerBlock + offset / 8;
        value = static_cast<std::uint32_t>(SampleWord(frame, static_cast<int>((offset % 8) / 4)));
    } else {
        const std::size_t index = (offset - kFramesPerBlock * 8) / 4;
        // The max with 1 keeps a zero FFT size from dividing by zero.
        const std::size_t half = std::max<std::uint32_t>(m_fftSize / 2, 1);
        const std::size_t spectra = kFramesPerBlock / std::max<std::uint32_t>(m_fftSize, 1);
        float f = 0.0f;
        if (index / half < spectra)
            f = SpectrumValue(static_cast<int>(index / half), static_cast<int>(index % half));
        std::memcpy(&value, &f, 4);
    }
    return static_cast<std::uint8_t>(value >> (8 * (offset % 4)));
}

UsbStatus SimulatedAudioBox::HandleRequest(const SetupPacket& setup, std::uint8_t* data, std::size_t& transferred) {
    // The direction bit is masked off, so vendor requests are accepted both ways and every other
    // type stalls.
    if ((setup.bmRequestType & 0x7F) != 0x40)
        return UsbStatus::Stall;
    // The box's driver passes the length of the data stage in wIndex too.
    if (setup.wIndex != setup.wLength)
        return UsbStatus::Stall;
    // The base class's stream requests are answered before the box's own.
    if (const std::optional<UsbStatus> status = StreamRequest(setup))
        return *status;
    const bool out = !setup.IsIn();
    switch (setup.bRequest) {
    case kSetup:
    case kFilter: return UsbStatus::Ok;
    case kReadConfig:
        if (out)
            return UsbStatus::Stall;
        if (setup.wLength > 0)
            std::memset(data, 0, setup.wLength);
        // The boot code is written only when at least 4 bytes were asked for; shorter reads stay
        // zeroed.
        if (setup.wLength >= 4)
            PutU32LE(data, m_dspRunning ? kBootedCode : 0u);
        transferred = setup.wLength;
        return UsbStatus::Ok;
    case kBootStart:
        if (!out)
            return UsbStatus::Stall;
        m_booting = true;
        m_dspRunning = false;
        // Each boot starts with empty firmware, so bytes from an earlier boot never count.
        m_firmware.clear();
        return UsbStatus::Ok;
    case kBootStop:
        if (!out)
            return UsbStatus::Stall;
        // The DSP runs only after a boot start with firmware received (or allowed without it) and
        // no forced failure.
        m_dspRunning = m_booting && (!m_firmware.empty() || m_bootsWithoutFirmware) && !m_bootFails;
        m_booting = false;
        return UsbStatus::Ok;
    case kLocalSetup:
    case kDspSetup: {
        if (!out || setup.wLength != 64)
            return UsbStatus::Stall;
        auto& block = setup.bRequest == kLocalSetup ? m_localSetup : m_dspSetup;
        std::memcpy(block.data(), data, 64);
        if (setup.bRequest == kDspSetup) {
            // The FFT size is the low 11 bits of bytes 8–11. Values outside 64..1024 keep the old
            // size; 0x0900, for instance, masks to 256 and is taken.
            const std::uint32_t fft = GetU32LE(data + 8) & 0x7FF;
            if (fft >= 64 && fft <= 1024)
                m_fftSize = fft;
            // A new rate holds from now on, for a stream already going too.
            const auto rate = static_cast<int>(GetU32LE(data + 16));
            if (rate >= 1000 && rate <= 192000 && rate != m_rate) {
                m_rate = rate;
                RestartPaces();
            }
        }
        return UsbStatus::Ok;
    }
    default: return UsbStatus::Stall;
    }
}

std::optional<std::size_t> SimulatedAudioBox::ServeTransfer(const UsbTransfer& transfer, std::size_t limit) {
    const std::uint8_t ep = transfer.Endpoint();
    if (ep == PipeEndpoint(kSamplePipe)) {
        const std::optional<std::uint64_t> first =
            SendSampleBytes(limit, m_rate, kSampleBlockBytes / kFramesPerBlock);
        if (!first)
            return std::nullopt;
        for (std::size_t i = 0; i < limit; ++i)
            transfer.Buffer()[i] = SampleStreamByte(*first + i);
        return limit;
    }
    if (ep == PipeEndpoint(kPlayPipe)) {
        if (!TakePlayBytes(limit, m_rate, kPlayFrameBytes))
            return std::nullopt;
        const std::uint8_t* in = transfer.Buffer();
        // A trailing partial frame is dropped. The words are swapped: the second feeds channel 0.
        // Dividing by 2^23 maps the 24-bit range to [-1, 1).
        for (std::size_t i = 0; i + kPlayFrameBytes <= limit; i += kPlayFrameBytes) {
            const auto w0 = static_cast<std::int32_t>(GetU32LE(in + i));
            const auto w1 = static_cast<std::int32_t>(GetU32LE(in + i + 4));
            m_played[0].push_back(static_cast<float>(w1) / 8388608.0f);
            m_played[1].push_back(static_cast<float>(w0) / 8388608.0f);
        }
        return limit;
    }
    if (ep == PipeEndpoint(kFirmwarePipe)) {
        // Firmware bytes outside a boot leave the transfer unserved.
        if (!m_booting)
            return std::nullopt;
        m_firmware.insert(m_firmware.end(), transfer.Buffer(), transfer.Buffer() + limit);
        return limit;
    }
    return std::nullopt;
}

void SimulatedAudioBox::SetBootFails(bool fails) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bootFails = fails;
}
void SimulatedAudioBox::SetBootsWithoutFirmware(bool boots) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bootsWithoutFirmware = boots;
}
bool SimulatedAudioBox::BootsWithoutFirmware() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bootsWithoutFirmware;
}
bool SimulatedAudioBox::IsDspRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dspRunning;
}
std::vector<std::uint8_t> SimulatedAudioBox::Firmware() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firmware;
}
std::array<std::uint8_t, 64> SimulatedAudioBox::LastLocalSetup() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_localSetup;
}
std::array<std::uint8_t, 64> SimulatedAudioBox::LastDspSetup() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dspSetup;
}
int SimulatedAudioBox::SampleRate() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}
std::vector<float> SimulatedAudioBox::PlayedChannel(int channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return channel == 0 || channel == 1 ? m_played[channel] : std::vector<float>();
}

}  // namespace platform::usb
