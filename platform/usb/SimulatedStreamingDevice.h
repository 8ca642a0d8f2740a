#pragma once
// What the simulated acquisition systems share: a sample stream (device to
// host) and a play stream (host to device), started by the vendor requests
// sample 0xB2 and play 0xB3 (each stops the other) and both stopped by
// 0xB4, all three host to device. It keeps which stream runs, how many bytes
// each has moved and each one's pace (PaceStreams); the system it models
// says what the bytes are and at what rate they are due.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/usb/SimulatedUsbDevice.h"

namespace platform::usb {

// The descriptors of a vendor-specific system: a device of class 0xFF with
// 64-byte control packets, release 1.00 and one configuration, and that
// configuration (value 1, bus powered) with one vendor-specific interface
// holding the endpoints given.
DeviceDescriptor VendorDeviceDescriptor(std::uint16_t bcdUSB, std::uint16_t idVendor, std::uint16_t idProduct);
ConfigurationDescriptor VendorConfiguration(std::uint8_t bMaxPower, std::vector<EndpointDescriptor> endpoints);

class SimulatedStreamingDevice : public SimulatedUsbDevice {
public:
    static constexpr std::uint8_t kSample = 0xB2;
    static constexpr std::uint8_t kPlay = 0xB3;
    static constexpr std::uint8_t kStop = 0xB4;

    using SimulatedUsbDevice::SimulatedUsbDevice;

    bool IsSampling() const;
    bool IsPlaying() const;
    // Bytes of the sample stream sent so far.
    std::uint64_t StreamBytesSent() const;

protected:
    // The answer to a sample, play or stop request (a stall when it asks
    // for data back); nullopt for any other request. With the mutex held.
    std::optional<UsbStatus> StreamRequest(const SetupPacket& setup);
    // Both streams keep their pace from here on (after a change of rate).
    void RestartPaces();
    // Where in the sample stream the next bytes start, which then count as
    // sent; nullopt while the device is not sampling or before they are due
    // (frames of bytesPerFrame bytes at framesPerSecond). With the mutex held.
    std::optional<std::uint64_t> SendSampleBytes(std::size_t bytes, double framesPerSecond, std::size_t bytesPerFrame);
    // Whether the device takes the next bytes of the play stream now (they
    // then count as taken); false while it is not playing or before they are
    // due. With the mutex held.
    bool TakePlayBytes(std::size_t bytes, double framesPerSecond, std::size_t bytesPerFrame);

private:
    bool m_sampling = false;
    bool m_playing = false;
    std::uint64_t m_streamByte = 0;
    std::uint64_t m_playBytes = 0;
    StreamPace m_samplePace;
    StreamPace m_playPace;
};

}  // namespace platform::usb
