/*
 * Builds the vendor descriptors the simulated systems share and keeps their stream state.
 * StreamRequest switches between sampling, playing and stopped, and restarts a stream's pace at
 * its current byte count. From their ServeTransfer, subclasses call SendSampleBytes or
 * TakePlayBytes, which advance the byte counters only when the pace allows. The counters are never
 * reset, so a stream that stops and starts again continues from its offset.
 */
#include "platform/usb/SimulatedStreamingDevice.h"

#include <utility>

namespace platform::usb {

DeviceDescriptor VendorDeviceDescriptor(std::uint16_t bcdUSB, std::uint16_t idVendor, std::uint16_t idProduct) {
    DeviceDescriptor d;
    d.bcdUSB = bcdUSB;
    d.bDeviceClass = 0xFF;
    d.bMaxPacketSize0 = 64;
    d.idVendor = idVendor;
    d.idProduct = idProduct;
    d.bcdDevice = 0x0100;
    d.bNumConfigurations = 1;
    return d;
}

ConfigurationDescriptor VendorConfiguration(std::uint8_t bMaxPower, std::vector<EndpointDescriptor> endpoints) {
    ConfigurationDescriptor c;
    c.bConfigurationValue = 1;
    c.bmAttributes = 0x80;
    c.bMaxPower = bMaxPower;
    InterfaceObject i;
    i.descriptor.bInterfaceClass = 0xFF;
    i.endpoints = std::move(endpoints);
    c.interfaces.push_back(std::move(i));
    return c;
}

std::optional<UsbStatus> SimulatedStreamingDevice::StreamRequest(const SetupPacket& setup) {
    if (setup.bRequest != kSample && setup.bRequest != kPlay && setup.bRequest != kStop)
        return std::nullopt;
    if (setup.IsIn())
        return UsbStatus::Stall;
    // A single request sets both flags: sample clears play, play clears sample, and stop clears
    // both.
    m_sampling = setup.bRequest == kSample;
    m_playing = setup.bRequest == kPlay;
    if (m_sampling)
        m_samplePace.Restart(PaceNow(), m_streamByte);
    if (m_playing)
        m_playPace.Restart(PaceNow(), m_playBytes);
    return UsbStatus::Ok;
}

void SimulatedStreamingDevice::RestartPaces() {
    m_samplePace.Restart(PaceNow(), m_streamByte);
    m_playPace.Restart(PaceNow(), m_playBytes);
}

std::optional<std::uint64_t> SimulatedStreamingDevice::SendSampleBytes(std::size_t bytes, double framesPerSecond,
                                                                       std::size_t bytesPerFrame) {
    // On refusal the counter is unchanged, so the same transfer can be served again on a later
    // pump.
    if (!m_sampling || !m_samplePace.Allows(m_streamByte + bytes, PaceNow(), framesPerSecond, bytesPerFrame))
        return std::nullopt;
    const std::uint64_t first = m_streamByte;
    m_streamByte += bytes;
    return first;
}

bool SimulatedStreamingDevice::TakePlayBytes(std::size_t bytes, double framesPerSecond, std::size_t bytesPerFrame) {
    if (!m_playing || !m_playPace.Allows(m_playBytes + bytes, PaceNow(), framesPerSecond, bytesPerFrame))
        return false;
    m_playBytes += bytes;
    return true;
}

bool SimulatedStreamingDevice::IsSampling() const {
    // These public readers lock the mutex themselves; the protected helpers expect the caller to
    // hold it already.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampling;
}

bool SimulatedStreamingDevice::IsPlaying() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

std::uint64_t SimulatedStreamingDevice::StreamBytesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamByte;
}

}  // namespace platform::usb
