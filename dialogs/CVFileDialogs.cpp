/*
 * Runs the platform's open or save dialog with the settings stored in the object and writes the
 * user's choice back into them. The parentless Execute finds a window and hands it to the other
 * overload, which builds a fresh QFileDialog, has its columns fitted and runs it. Filters stay in
 * the "description|pattern" form, which TranslateTexts and WithFilterExtension also take apart at
 * the bars. Titles, filters and names must be set before Execute, since later changes do not reach
 * a running dialog.
 */
#include "dialogs/CVFileDialogs.h"

#include "files/plugins/PluginFileHandler.h"
#include "foundation/LanguageManager.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

QString ExtractFileName(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the text from 0, the whole path, is returned; a
    // path ending in a slash gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {

// Qt sizes the detail view's size, type and date columns for short English
// samples, which cut German types ("Verzeichnis") and dates: each of them
// grows to what it shows whenever a folder has been read, and the name takes
// the room left. The dialog opens large enough for the columns side by side,
// inside the screen.
void FitDetailColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    // Without both of these child objects neither the columns nor the dialog's size are touched.
    if (view == nullptr || model == nullptr)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    // The name column alone may take spare room, which is why the last section's own stretching is
    // switched off first.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The view is the connection's context, so the lambda is dropped with it and cannot use a dead
    // header.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view, header] {
        for (int column = 1; column < header->count(); ++column) {
            // The cast is needed because QTreeView makes sizeHintForColumn protected, while its
            // base class has it public.
            const int wanted = std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column), header->sectionSizeHint(column));
            if (wanted > header->sectionSize(column))
                header->resizeSection(column, wanted);
        }
    });
    const QScreen* screen = dialog.parentWidget() != nullptr ? dialog.parentWidget()->screen() : dialog.screen();
    const QSize room = screen != nullptr ? screen->availableGeometry().size() * 9 / 10 : QSize(800, 500);
    // The screen limit comes last and so wins: on an available area of 800 x 600 the limit is 720
    // x 540, and a wished 820 x 520 becomes 720 x 520.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 520)).boundedTo(room));
}

} // namespace

TCVFileDialog::TCVFileDialog(QObject* owner, bool save) : QObject(owner), m_Save(save) {}

bool TCVFileDialog::Execute()
{
    QWidget* parent = nullptr;
    // The owner need not be a widget itself: the chain of parents is climbed until the first
    // widget, whose window is taken.
    for (QObject* owner = this->parent(); owner != nullptr && parent == nullptr; owner = owner->parent())
        if (auto* widget = qobject_cast<QWidget*>(owner))
            parent = widget->window();
    return Execute(parent != nullptr ? parent : QApplication::activeWindow());
}

bool TCVFileDialog::Execute(QWidget* parent)
{
    // Only the name is proposed: the dialog opens in its start folder.
    if (!m_FileName.isEmpty())
        m_FileName = ExtractFileName(m_FileName);
    QFileDialog dialog(parent, m_Title, m_InitialDir);
    dialog.setObjectName(m_Save ? QStringLiteral("CVSaveDialog") : QStringLiteral("CVOpenDialog"));
    dialog.setAcceptMode(m_Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(m_Save ? QFileDialog::AnyFile
                              : (m_MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    const QStringList filters =
        m_Filter.isEmpty() ? QStringList() : DialogFilterToQt(m_Filter).split(QStringLiteral(";;"));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0; an index outside the list leaves Qt's own
        // choice of filter.
        if (m_FilterIndex >= 1 && m_FilterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(m_FilterIndex - 1));
    }
    if (!m_DefaultExt.isEmpty())
        dialog.setDefaultSuffix(m_DefaultExt);
    if (!m_FileName.isEmpty())
        dialog.selectFile(m_FileName);
    FitDetailColumns(dialog);
    // On cancel the file list and filter index keep their old values, but m_FileName has already
    // lost its folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_Files = dialog.selectedFiles();
    m_FileName = m_Files.first();
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0)
        m_FilterIndex = int32_t(chosen + 1);
    // A name typed without extension gets the chosen format's.
    if (m_Save && m_DefaultExt.isEmpty()) {
        m_FileName = WithFilterExtension(m_FileName, m_Filter, m_FilterIndex);
        // The first entry is kept equal to m_FileName, so FileName() and Files() agree.
        m_Files.first() = m_FileName;
    }
    return true;
}

QString WithFilterExtension(const QString& fileName, const QString& filter, int32_t filterIndex)
{
    const QString name = ExtractFileName(fileName);
    // Only the name part is searched for a dot, so a dot in a folder name does not count as an
    // extension; a single trailing dot still lets one be added.
    if (name.isEmpty() || (name.contains(QLatin1Char('.')) && !name.endsWith(QLatin1Char('.'))))
        return fileName;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Descriptions and patterns alternate, so in "PNG|*.png|JPEG|*.jpg;*.jpeg" filter 2 has its
    // patterns at part 3, and the first of them gives "jpg".
    const qsizetype patternIndex = qsizetype(filterIndex) * 2 - 1;
    if (filterIndex < 1 || patternIndex >= parts.size())
        return fileName;
    const QString first = parts.at(patternIndex).split(QLatin1Char(';')).value(0).trimmed();
    if (!first.startsWith(QStringLiteral("*.")))
        return fileName;
    const QString extension = first.mid(2);
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
        return fileName;
    return fileName.endsWith(QLatin1Char('.')) ? fileName + extension : fileName + QLatin1Char('.') + extension;
}

void TCVFileDialog::TranslateTexts()
{
    if (!m_Title.isEmpty())
        m_Title = TranslateComponentString(this, m_Title);
    // The descriptions are translated, the patterns stay.
    QStringList parts = m_Filter.split(QLatin1Char('|'));
    // Even parts are descriptions; stepping by two passes over the patterns, and joining with the
    // same bar restores the form.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        if (!parts.at(i).isEmpty())
            parts[i] = TranslateComponentString(this, parts.at(i));
    m_Filter = parts.join(QLatin1Char('|'));
}
