/*
 * Shows the platform's prompts with Qt widgets, parented to m_parent while it exists. Message maps
 * the platform's icon and button choices onto a QMessageBox and maps the pressed button back. The
 * file dialogs convert a pipe-separated filter with ToQtFilter and turn the request's 1-based
 * filter index into Qt's filter string and back again. The Ask*Path calls wrap the Ask*Choice
 * calls and drop that index. The save dialog keeps its default suffix in step with the selected
 * filter, and SetBusy pushes or pops Qt's override cursor.
 */
#include "ui/shell/QtUserPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace vocomet {

platform::Answer QtUserPrompts::Message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                                        const std::string& caption) {
    // m_parent is a QPointer, so after the parent is deleted the box is shown without a parent.
    QMessageBox box(m_parent);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
    case platform::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case platform::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case platform::Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case platform::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case platform::Icon::None: break;
    }
    switch (buttons) {
    case platform::Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case platform::Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case platform::Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case platform::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case platform::Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    // Every result other than Yes, No, Retry and Cancel, including Ok, comes back as Answer::Ok.
    switch (box.exec()) {
    case QMessageBox::Yes: return platform::Answer::Yes;
    case QMessageBox::No: return platform::Answer::No;
    case QMessageBox::Retry: return platform::Answer::Retry;
    case QMessageBox::Cancel: return platform::Answer::Cancel;
    default: return platform::Answer::Ok;
    }
}

void QtUserPrompts::Beep() { QApplication::beep(); }

QString ToQtFilter(const std::string& filter) {
    // A filter with no '|' is treated as Qt's form and returned unchanged.
    if (filter.find('|') == std::string::npos)
        return QString::fromStdString(filter);  // already in Qt's form
    QStringList out;
    // SkipEmptyParts drops the empty piece after a trailing '|'. The parts are then read in pairs
    // of name and patterns, and an unpaired last name is ignored; "Name (*.a)|*.a|Other
    // (*.*)|*.*|" gives four parts.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The description shows the patterns too; make them case-blind.
        name.replace(QRegularExpression(QStringLiteral("\\s*\\(.*\\)\\s*$")), QString());
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" becomes a single "*", which also matches names that have no extension.
            if (p == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            // "*.a" adds "*.a" and "*.A"; removeDuplicates then drops repeats, such as those from
            // a pattern with no letters.
            patterns << p.toLower() << p.toUpper();
        }
        patterns.removeDuplicates();
        out << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<std::string> QtUserPrompts::AskOpenPath(const platform::FileDialogRequest& r) {
    std::optional<platform::SaveChoice> choice = AskOpenChoice(r);
    if (!choice)
        return std::nullopt;
    return std::move(choice->path);
}

std::optional<platform::SaveChoice> QtUserPrompts::AskOpenChoice(const platform::FileDialogRequest& r) {
    const QString filter = ToQtFilter(r.filter);
    const QStringList filters = filter.split(QStringLiteral(";;"));
    QString selected;
    // filterIndex is 1-based; a value outside 1..count leaves Qt's default selection.
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        selected = filters[r.filterIndex - 1];
    const QString path = QFileDialog::getOpenFileName(m_parent, QString::fromStdString(r.title),
                                                      QString::fromStdString(r.initialPath), filter, &selected);
    if (path.isEmpty())
        return std::nullopt;
    // indexOf gives -1 when the chosen filter is not in the list, so the returned index is 0 in
    // that case.
    return platform::SaveChoice{path.toStdString(), static_cast<int>(filters.indexOf(selected)) + 1};
}

namespace {

// The extension of a Qt filter's first pattern ("Wave files (*.wav *.WAV)"
// gives "wav"); empty when it has none.
QString SuffixOf(const QString& qtFilter) {
    // Only the first "*.ext" match counts, so "Wave (*.wav *.WAV)" gives "wav".
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(qtFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

std::optional<std::string> QtUserPrompts::AskSavePath(const platform::FileDialogRequest& r) {
    std::optional<platform::SaveChoice> choice = AskSaveChoice(r);
    if (!choice)
        return std::nullopt;
    return std::move(choice->path);
}

std::optional<platform::SaveChoice> QtUserPrompts::AskSaveChoice(const platform::FileDialogRequest& r) {
    const QString qtFilter = ToQtFilter(r.filter);
    QFileDialog dialog(m_parent, QString::fromStdString(r.title), QString::fromStdString(r.initialPath), qtFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = qtFilter.split(QStringLiteral(";;"));
    // Used whenever the selected filter has no "*.ext" pattern, for example "*".
    const QString fallbackSuffix = QString::fromStdString(r.defaultSuffix);
    // The extension added to a bare name follows the filter selected.
    auto followFilter = [&dialog, fallbackSuffix](const QString& filter) {
        const QString suffix = SuffixOf(filter);
        dialog.setDefaultSuffix(suffix.isEmpty() ? fallbackSuffix : suffix);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[r.filterIndex - 1]);
    // Applied once here for the starting filter, since the connection above only reacts to later
    // selections.
    followFilter(dialog.selectedNameFilter());
    // Cancelling, or accepting with no file selected, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The filter is read after exec, so the index reflects the user's last choice.
    const int picked = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;  // 0: not known
    return platform::SaveChoice{dialog.selectedFiles().front().toStdString(), picked};
}

std::optional<std::string> QtUserPrompts::AskFolder(const std::string& title, const std::string& initialFolder) {
    QString dir = QFileDialog::getExistingDirectory(m_parent, QString::fromStdString(title),
                                                    QString::fromStdString(initialFolder));
    if (dir.isEmpty())
        return std::nullopt;
    return dir.toStdString();
}

void QtUserPrompts::SetBusy(bool busy) {
    // Each true pushes a cursor onto Qt's override stack and each false pops one, so calls must
    // pair.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace vocomet
