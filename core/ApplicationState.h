#pragma once
// The application's process-wide values, owned by the application object and
// passed to whatever needs them: the temp and start folders, the persisted
// application settings and the acquisition state.
//
// The acquisition state is held here, below the acquisition code, so that
// the documents can read which device is present without including it; the
// device objects are only named here and are made, driven and destroyed by
// acquisition/ (acquisition/AcquisitionState.h brings their definitions).

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/ApplicationSettings.h"
#include "core/DocumentEdits.h"

namespace platform {
class AudioBackend;
}

namespace vocomet {

class COrielDoc;
class CSoundIn;
class CSoundOut;
class CUSBThread;
// The record/play options window; made hidden by the main frame, which owns
// it. Only its pointer lives here.
class CFrameRecordPlay;

// The process-wide acquisition values the shell and the documents read and
// set: which device is present, its channel count, the play route and output
// gain, the recording flag, and the sound-card and worker objects. One
// instance lives in the application state.
struct AcquisitionState {
    // Defined beside the device classes, which must be complete to destroy
    // the objects held here.
    AcquisitionState();
    ~AcquisitionState();

    int audioBoxPresent = 0;       // the first-generation audio box answered or was booted
    int rendalPresent = 0;         // the sixteen-channel USB 2 system answered
    int hardwareChannelCount = 0;  // 2 to 17 for the USB 2 system, 2 for the audio box, 0 none
    int playRoute = 1;             // non-zero: play through the hardware
    int outputGain = 1023;
    // Set while a sound-card or device recording runs; workers may read it.
    std::atomic<int> recording{0};
    // The document whose Record started the sound-card recording that runs
    // (UI thread; null when none). The recording is that document's alone:
    // only its views show the banner and stop it with a press, and only it
    // takes the recorded file.
    const COrielDoc* recordingDocument = nullptr;
    bool RecordsInto(const COrielDoc& doc) const { return recording.load() != 0 && recordingDocument == &doc; }
    // The device record forms open now (UI thread). The devices serve one
    // recording at a time: no Record while one is open. Counted by the
    // forms' RecordFormOpen members only.
    int recordFormsOpen = 0;
    // A record form is open or a recording runs: Record waits.
    bool RecordingBusy() const { return recordFormsOpen > 0 || recording.load() != 0; }

    std::unique_ptr<CSoundOut> soundOut;  // null when none
    // The sound card; made on first use (SoundCard), set by tests.
    std::shared_ptr<platform::AudioBackend> audioBackend;
    std::unique_ptr<CSoundIn> soundIn;    // null when none
    CFrameRecordPlay* recordPlayFrame = nullptr;
    // Set with recordPlayFrame: reads the sound-card rate the window shows
    // into its play settings, which every playback does first.
    std::function<void()> readRecordPlayRate;
    std::unique_ptr<CUSBThread> usbThread;  // made at start-up

    // The record and play commands use the audio box when it is present,
    // else the USB 2 system when it is, else the sound card.
    enum class Device { SoundCard, AudioBox, Rendal };
    Device ChooseDevice() const;

    // The sound-card backend, made (PortAudio) on first use.
    std::shared_ptr<platform::AudioBackend> SoundCard();
    // Ends the current sound-card output, if any: pause, stop, destroy,
    // clear.
    void StopSoundOutput();
    // Ends the running sound-card recording and drops it: the input object
    // takes its file with it.
    void DropSoundRecording();
    // DropSoundRecording as a document that goes while its recording runs
    // reaches it: core/ may not call into acquisition/, which drives the
    // input object. The constructor, defined there, sets it.
    std::function<void()> dropSoundRecording;
};

// One record form's share of recordFormsOpen, held while it lives. A form
// keeps it as a member made before anything that can fail, so that a
// constructor that throws part way leaves Record free again.
class RecordFormOpen {
public:
    explicit RecordFormOpen(AcquisitionState& acquisition) : m_acquisition(acquisition) {
        ++m_acquisition.recordFormsOpen;
    }
    ~RecordFormOpen() { --m_acquisition.recordFormsOpen; }
    RecordFormOpen(const RecordFormOpen&) = delete;
    RecordFormOpen& operator=(const RecordFormOpen&) = delete;

private:
    AcquisitionState& m_acquisition;
};

struct ApplicationState {
    std::string tempFolder;   // settled at start-up
    std::string startFolder;  // the current directory at start-up
    ApplicationSettings settings;
    AcquisitionState acquisition;
    int openFilterIndex = 1;  // the filter last chosen in File > Open
    // The clipboard of Copy, Cut and Paste, shared by every document.
    EditClipboard clipboard;

    // The settings file in the temp folder.
    std::string ConfigurationFilePath() const;
};

}  // namespace vocomet
