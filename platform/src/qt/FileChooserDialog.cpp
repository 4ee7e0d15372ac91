// The desktop's file chooser, through Qt's file dialog.
#include "FileChooserDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QWidget>
#include <QStringList>

#include <algorithm>

#include "DialogOwner.h"

namespace {

// For labels, patterns and titles; file names go through QFile's decodeName and encodeName
// instead.
QString Local(const std::string& text)
{
    return QString::fromLocal8Bit(QByteArray::fromStdString(text));
}

// "TSV report (*.tsv)": the label, with the patterns added where it does not
// show them, as Qt reads its name filters.
QString NameFilter(const platform::FileKindFilter& kind)
{
    QString label = Local(kind.label);
    QStringList patterns;
    for (const std::string& pattern : kind.patterns)
        patterns << Local(pattern);
    const QString shown = "(" + patterns.join(' ') + ")";
    // A label with an opening parenthesis is taken to show its patterns already. "Text" with *.txt
    // and *.log becomes "Text (*.txt *.log)".
    return label.contains('(') ? label : label + " " + shown;
}

// The extension the kind's first pattern names.
QString Suffix(const platform::FileKindFilter& kind)
{
    if (kind.patterns.empty())
        return {};
    const QString pattern = Local(kind.patterns.front());
    // "*.tsv" gives "tsv"; "*" and "*.*" name no single extension and give an empty suffix, so
    // nothing is added to the typed name.
    return pattern.startsWith("*.") && !pattern.mid(2).contains('*') ? pattern.mid(2) : QString();
}

// Qt's dialog, which adds the chosen kind's extension to a name typed without
// one before it asks whether to replace the file.
class ChooserDialog final : public QFileDialog {
public:
    ChooserDialog(QWidget* parent, const QString& title, const std::vector<platform::FileKindFilter>& kinds)
        : QFileDialog(parent, title), m_kinds(kinds)
    {
    }

    void accept() override
    {
        if (acceptMode() != AcceptSave) {
            QFileDialog::accept();
            return;
        }
        // The suffix has to be set before the base accept, which completes the name with it. The
        // filter's position also indexes m_kinds, because ShowFileDialog builds the name filters
        // from the same list in the same order; with no match the suffix is cleared.
        const qsizetype chosen = nameFilters().indexOf(selectedNameFilter());
        setDefaultSuffix(chosen >= 0 && static_cast<size_t>(chosen) < m_kinds.size()
                ? Suffix(m_kinds[static_cast<size_t>(chosen)])
                : QString());
        QFileDialog::accept();
    }

private:
    // Held by reference: the list must outlive the dialog, as request.filters does in
    // ShowFileDialog.
    const std::vector<platform::FileKindFilter>& m_kinds;
};

} // namespace

namespace platform {

std::optional<ChosenFile> ShowFileDialog(const FileChooserRequest& request)
{
    // A plain QCoreApplication cannot show widgets, so the caller gets the same answer as for a
    // cancelled dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    ChooserDialog dialog(qt::DialogOwner(request.owner), Local(request.title), request.filters);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks before replacing a file unless told not to, so a missing flag has to switch that
    // off.
    if (!(request.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(request.startFolder)));
    QStringList nameFilters;
    for (const FileKindFilter& kind : request.filters)
        nameFilters << NameFilter(kind);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // An index past the end selects the first filter: with two filters, 5 becomes 0.
        const int index = request.filterIndex < nameFilters.size() ? request.filterIndex : 0;
        dialog.selectNameFilter(nameFilters[index]);
    }
    if (!request.fileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    ChosenFile chosen;
    chosen.path = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    // indexOf gives -1 when there are no filters or none matches, and the caller then sees 0.
    chosen.filterIndex = static_cast<int>(std::max<qsizetype>(0, nameFilters.indexOf(dialog.selectedNameFilter())));
    return chosen;
}

} // namespace platform
