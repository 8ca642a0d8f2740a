/*
 * Connects a document's hooks to the three dialogs. Each hook lambda swaps in the arrow cursor,
 * builds its dialog over the owner widget, fills it, and runs it through RunDialog. RunDialog uses
 * exec() unless a ScopedDocumentDialogRunner has put a replacement in place. A result other than
 * Accepted, or no selected channel, comes back as std::nullopt.
 */
#include "ui/documents/DocumentDialogs.h"

#include <QApplication>
#include <QPointer>
#include <utility>

#include "core/COrielDoc.h"
#include "ui/documents/CDialogChannelSelect.h"
#include "ui/documents/CDialogFileChannelSelect.h"
#include "ui/documents/CDialogGenericFileSelection.h"

namespace vocomet {

namespace {

// The dialogs come up while a load shows the wait cursor: the user gets
// the ordinary pointer back for as long as the dialog is open.
class ArrowCursor {
public:
    ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    // restoreOverrideCursor pops only the arrow pushed by the constructor, so the load's wait
    // cursor returns when the hook returns.
    ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

// The runner in place; empty: exec(). Dialogs run on the UI thread only.
DocumentDialogRunner& Runner() {
    // A function-local static gives one runner for the whole process, which starts out empty.
    static DocumentDialogRunner runner;
    return runner;
}

int RunDialog(QDialog& dialog) {
    // An empty std::function converts to false, so the default path is exec().
    if (const DocumentDialogRunner& runner = Runner())
        return runner(dialog);
    return dialog.exec();
}

}  // namespace

ScopedDocumentDialogRunner::ScopedDocumentDialogRunner(DocumentDialogRunner runner)
    : m_previous(std::exchange(Runner(), std::move(runner))) {}

ScopedDocumentDialogRunner::~ScopedDocumentDialogRunner() { Runner() = std::move(m_previous); }

void InstallDocumentDialogs(DocumentHooks& hooks, platform::UserPrompts& prompts, QWidget* parent) {
    // owner becomes null if parent is destroyed, and the dialog then opens without a parent rather
    // than on a dangling pointer.
    const QPointer<QWidget> owner(parent);
    hooks.askGenericFile = [owner, &prompts](const GenericFileAnswers& offered) -> std::optional<GenericFileAnswers> {
        ArrowCursor arrow;
        CDialogGenericFileSelection dialog(prompts, owner.data());
        dialog.SetAnswers(offered);
        if (RunDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.Answers();
    };
    hooks.chooseChannel = [owner](const std::vector<std::string>& names, int preselected) -> std::optional<int> {
        ArrowCursor arrow;
        CDialogChannelSelect dialog(owner.data());
        dialog.SetChannels(names, preselected);
        // Selection() < 0 catches OK pressed on an empty list.
        if (RunDialog(dialog) != QDialog::Accepted || dialog.Selection() < 0)
            return std::nullopt;
        return dialog.Selection();
    };
    hooks.chooseFileChannel = [owner](int channelCount) -> std::optional<int> {
        ArrowCursor arrow;
        CDialogFileChannelSelect dialog(owner.data());
        // Channel 0 is always preselected; no earlier choice carries over.
        dialog.SetChannelCount(channelCount, 0);
        if (RunDialog(dialog) != QDialog::Accepted || dialog.Selection() < 0)
            return std::nullopt;
        return dialog.Selection();
    };
}

}  // namespace vocomet
