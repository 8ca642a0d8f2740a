/*
 * Holds acquisition state. It lazily creates the PortAudio backend and tears down the sound output
 * and recording streams. It picks the active device by a fixed preference, and probes the USB
 * hardware to set presence flags and the channel count.
 */
#include "acquisition/AcquisitionState.h"

#include "acquisition/CUSB2Hardware.h"
#include "acquisition/CUSBHardware.h"
#include "platform/Audio.h"

namespace vocomet {

AcquisitionState::AcquisitionState() : dropSoundRecording([this] { DropSoundRecording(); }) {}
AcquisitionState::~AcquisitionState() = default;

std::shared_ptr<platform::AudioBackend> AcquisitionState::SoundCard() {
    if (!audioBackend)
        audioBackend = platform::MakePortAudioBackend();
    return audioBackend;
}

void AcquisitionState::StopSoundOutput() {
    if (!soundOut)
        return;
    soundOut->Pause();
    soundOut->Stop();
    soundOut.reset();
}

void AcquisitionState::DropSoundRecording() {
    // The flag and document are reset before the stream check, so both clear even when no input
    // stream exists.
    recording.store(0);
    recordingDocument = nullptr;
    if (!soundIn)
        return;
    soundIn->StopInput();
    soundIn->Stop();
    soundIn.reset();
}

AcquisitionState::Device AcquisitionState::ChooseDevice() const {
    if (audioBoxPresent)
        return Device::AudioBox;
    if (rendalPresent)
        return Device::Rendal;
    return Device::SoundCard;
}

void DetectHardware(AcquisitionState& state, CUSB2Hardware& usb2, CUSBHardware& usb,
                    const std::string& firmwarePath) {
    usb2.OpenDevice();
    const int code = usb2.GetChannelCode();
    // Codes 2 to 17 mark a Rendal box giving its own channel count; code 8, for example, sets
    // eight channels. Any unknown code falls through to booting the audio box.
    if (code >= 2 && code <= 17) {
        state.rendalPresent = 1;
        state.hardwareChannelCount = code;
    } else if (code == static_cast<int>(kAudioBoxBootedCode)) {
        state.audioBoxPresent = 1;
        state.hardwareChannelCount = 2;
    } else {
        state.audioBoxPresent = usb.BootDsp(firmwarePath) != 0 ? 1 : 0;
        if (state.audioBoxPresent)
            state.hardwareChannelCount = 2;
    }
}

}  // namespace vocomet
