#include "app/EditSession.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>

#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/FailureText.h"
#include "platform/File.h"
#include "platform/Numbers.h"
#include "platform/ScratchRun.h"

namespace vocomet {

namespace {

bool ReserveName(const std::string& path) {
    // An exclusive create, so two documents never share a copy, and a file
    // that was there is never taken for this run's; once made it is noted,
    // so a crashed run's copy goes at the next start.
    return platform::ReserveScratchFile(path);
}

bool RanOutOfMemory(const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) != nullptr || dynamic_cast<const EditNoMemory*>(&e) != nullptr;
}

}  // namespace

std::string PastePaddingQuestion(const EditClipboard& clipboard, const std::vector<std::int64_t>& counts) {
    std::int64_t longest = 0;
    std::string listed;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        longest = std::max(longest, counts[c]);
        // The clip's own channels, named as they were copied.
        const std::string_view name = c < clipboard.channels.size() ? clipboard.channels[c].name : std::string_view();
        listed += "\n" + NumberedChannelName(static_cast<int>(c + 1), name) + ": " + platform::FormatInt(counts[c]) +
                  " samples";
    }
    return "The channels on the clipboard differ in length:" + listed +
           "\n\nThis recording is kept on disk, where all channels hold the same number of samples. The paste will "
           "pad the shorter channels' part with silence to the longest, " +
           platform::FormatInt(longest) + " samples.";
}

EditSession::~EditSession() {
    // A copy of a long recording takes a while to give back.
    if (!m_undoPath.empty())
        platform::RemoveFileInBackground(m_undoPath);
}

std::string EditSession::MakeUndoPath(COrielDoc& document) const {
    std::string title = document.GetTitle();
    for (char& c : title)
        if (c == '/' || c == '\\')
            c = '_';
    const std::string base = document.App().tempFolder + "/" + title;
    for (int k = 1; k < 10000; ++k) {
        std::string path = base + (k == 1 ? "" : "(" + std::to_string(k) + ")") + kUndoFileSuffix;
        if (ReserveName(path))
            return path;
    }
    return {};
}

bool EditSession::SaveUndoFile(COrielDoc& document, platform::UserPrompts& prompts) {
    m_undoAvailable = false;
    if (m_undoPath.empty())
        m_undoPath = MakeUndoPath(document);
    if (m_undoPath.empty()) {
        prompts.Message(kUndoSaveError, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    try {
        m_state = WriteUndoCopy(document, m_undoPath);
    } catch (const platform::FileException& e) {
        // The system's reason (a full disk, no rights) is what the user needs
        // to decide whether to go on without undo.
        prompts.Message(platform::WithReason(kUndoSaveError, platform::FailureReason(e)), platform::Buttons::Ok,
                        platform::Icon::Warning);
        return false;
    } catch (const std::bad_alloc& e) {
        prompts.Message(platform::WithReason(kUndoSaveError, platform::FailureReason(e)), platform::Buttons::Ok,
                        platform::Icon::Warning);
        return false;
    } catch (const std::exception&) {
        return false;  // the writer has spoken (or there is nothing to say)
    }
    m_undoAvailable = true;
    return true;
}

bool EditSession::RestoreUndoFile(COrielDoc& document, platform::UserPrompts& prompts) {
    if (m_undoPath.empty() || !platform::PathExists(m_undoPath)) {
        prompts.Message(kUndoReadError, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    try {
        ReadUndoCopy(document, m_undoPath, m_state);
    } catch (const platform::FileException&) {
        prompts.Message(kUndoReadError, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    } catch (const EditError&) {
        prompts.Message(kUndoReadError, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    } catch (const std::exception&) {
        return false;
    }
    m_undoAvailable = false;
    return true;
}

bool EditSession::SaveUndoOrAsk(COrielDoc& document, platform::UserPrompts& prompts) {
    if (SaveUndoFile(document, prompts))
        return true;
    prompts.Beep();
    return prompts.Message(kUndoQuestion, platform::Buttons::YesNo, platform::Icon::Question) ==
           platform::Answer::Yes;
}

bool EditSession::Copy(COrielDoc& document, EditClipboard& clipboard, platform::UserPrompts& prompts) {
    try {
        CopySelection(document, clipboard);
        return true;
    } catch (const std::exception& e) {
        // Why (the recording's file cut short, the disk full, the memory
        // gone) follows, as a save tells it.
        prompts.Beep();
        prompts.Message(platform::WithReason(kCopyError, platform::FailureReason(e)), platform::Buttons::Ok,
                        platform::Icon::Warning);
        return false;
    }
}

bool EditSession::CutSelection(COrielDoc& document, platform::UserPrompts& prompts) {
    if (!SaveUndoOrAsk(document, prompts))
        return false;
    try {
        CutSelectionData(document);
    } catch (const std::exception& e) {
        // The cut's own sentence says that memory ran out: for any other
        // failure the reason speaks alone (none: whoever threw has spoken).
        prompts.Beep();
        const std::string text = RanOutOfMemory(e) ? std::string(kCutError) : platform::FailureReason(e);
        if (!text.empty())
            prompts.Message(text, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    document.SetModifiedFlag(true);
    return true;
}

bool EditSession::Cut(COrielDoc& document, EditClipboard& clipboard, platform::UserPrompts& prompts) {
    if (!Copy(document, clipboard, prompts))
        return false;
    return CutSelection(document, prompts);
}

bool EditSession::Paste(COrielDoc& document, const EditClipboard& clipboard, bool selectionShown,
                        platform::UserPrompts& prompts) {
    if (!clipboard.full)
        return false;
    // Refused before the undo copy: the previous copy stays.
    switch (CheckPaste(document, clipboard)) {
    case PasteRefusal::ChannelCount:
        prompts.Beep();
        prompts.Message(kPasteChannelCountMessage, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    case PasteRefusal::SampleRate:
        prompts.Beep();
        prompts.Message(kPasteRateMessage, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    case PasteRefusal::None: break;
    }
    // Asked before the undo copy too: Cancel leaves everything as it was.
    const std::vector<std::int64_t> padded = PastePaddedCounts(document, clipboard);
    if (!padded.empty() && prompts.Message(PastePaddingQuestion(clipboard, padded), platform::Buttons::OkCancel,
                                           platform::Icon::Information) != platform::Answer::Ok)
        return false;
    const bool fillsEmpty = PasteFillsEmptyDocument(document);
    if (!fillsEmpty && !SaveUndoOrAsk(document, prompts))
        return false;
    try {
        PasteClipboard(document, clipboard, selectionShown);
    } catch (const std::exception& e) {
        // The document is as it was; why the paste failed (the disk full,
        // the memory gone, the clipboard file unreadable) follows, as a
        // save tells it.
        prompts.Beep();
        prompts.Message(platform::WithReason(kPasteError, platform::FailureReason(e)), platform::Buttons::Ok,
                        platform::Icon::Warning);
        return false;
    }
    if (fillsEmpty)
        m_undoAvailable = false;
    document.SetModifiedFlag(true);
    return true;
}

}  // namespace vocomet
