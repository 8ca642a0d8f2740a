/*
 * Names the reader slots, builds the recording a reader loads into, keeps writers by file-type
 * code and builds the build's shared table of readers and writers once. Each format's register
 * function fills that table through SetReader and SetWriter.
 */
#include "core/DocumentFormats.h"

#include "core/AiffFile.h"
#include "core/GenericFiles.h"
#include "core/NativeReaders.h"
#include "core/NativeWriters.h"
#include "core/NistSphereFile.h"
#include "core/NspFile.h"
#include "core/OldNativeReaders.h"
#include "core/WaveFile.h"

namespace vocomet {

// A value outside the enumerators, such as a slot cast from 14, falls through the switch and gets
// the empty string.
const char* ReaderName(ReaderSlot slot) {
    switch (slot) {
    case ReaderSlot::ReadUsb2FloatFile: return "ReadUsb2FloatFile";
    case ReaderSlot::ReadKovPcFloat24File: return "ReadKovPcFloat24File";
    case ReaderSlot::ReadKovPcFloatFile: return "ReadKovPcFloatFile";
    case ReaderSlot::ReadKovPcFile: return "ReadKovPcFile";
    case ReaderSlot::ReadKovePcFile: return "ReadKovePcFile";
    case ReaderSlot::ReadOldPcFile: return "ReadOldPcFile";
    case ReaderSlot::ReadOldMacFile: return "ReadOldMacFile";
    case ReaderSlot::ReadKovMacFile: return "ReadKovMacFile";
    case ReaderSlot::ReadWaveFile: return "ReadWaveFile";
    case ReaderSlot::ReadNspFile: return "ReadNspFile";
    case ReaderSlot::ReadAiffFile: return "ReadAiffFile";
    case ReaderSlot::ReadNistSphereFile: return "ReadNistSphereFile";
    case ReaderSlot::ReadIntegerBinaryFile: return "ReadIntegerBinaryFile";
    case ReaderSlot::ReadAsciiFile: return "ReadAsciiFile";
    }
    return "";
}

RecordingData& LoadTarget::Recording() {
    // The recording is made only when none is held. A missing factory, or one that returns null,
    // gives a plain RecordingData, so the reference returned is never null. After Take empties the
    // target, the next call makes a fresh recording.
    if (!m_recording) {
        if (m_make)
            m_recording = m_make();
        if (!m_recording)
            m_recording = std::make_unique<RecordingData>();
    }
    return *m_recording;
}

void LoadTarget::Refuse(std::string reason) {
    if (m_refusal.empty())
        m_refusal = std::move(reason);
}

void LoadTarget::Notify(std::string text, platform::Icon icon) {
    if (m_notice.empty()) {
        m_notice = std::move(text);
        m_noticeIcon = icon;
    }
}

void DocumentFormats::SetWriter(int fileTypeCode, DocumentWriter writer) {
    // An empty writer erases the code's entry, so FindWriter returns null rather than a pointer to
    // an empty function.
    if (writer)
        m_writers[fileTypeCode] = std::move(writer);
    else
        m_writers.erase(fileTypeCode);
}

const DocumentWriter* DocumentFormats::FindWriter(int fileTypeCode) const {
    const auto it = m_writers.find(fileTypeCode);
    // The pointer stays valid until that code's entry is replaced or erased.
    return it == m_writers.end() ? nullptr : &it->second;
}

const DocumentFormats& StandardDocumentFormats() {
    // Each reader and writer is added here as it is built, e.g.
    //   formats.SetReader(ReaderSlot::ReadWaveFile, ReadWaveFile);
    //   formats.SetWriter(kFileTypeWave, WriteWaveFile);
    static const DocumentFormats formats = [] {
        // A function-local static runs this lambda once, on the first call. A later registration
        // for a slot or code already set replaces the earlier entry, so the order of these calls
        // decides any clash.
        DocumentFormats f;
        RegisterNativeReaders(f);
        RegisterNativeWriters(f);
        RegisterWaveFormats(f);
        RegisterOldNativeReaders(f);
        RegisterNspReader(f);
        RegisterAiffReader(f);
        RegisterNistSphereReader(f);
        RegisterGenericReaders(f);
        return f;
    }();
    return formats;
}

}  // namespace vocomet
