#include "platform/appkit/FileAndFolderDialog.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QItemSelectionModel>

FileAndFolderDialog::FileAndFolderDialog(QWidget* parent, const QString& caption)
    : QFileDialog(parent, caption)
{
    // The desktop's own dialogs choose files or folders, never both at once.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
}

QStringList FileAndFolderDialog::selectedItems() const
{
    QStringList paths;
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        // The dialog's list and detail views share one selection over the file system model.
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        QItemSelectionModel* selection = view->selectionModel();
        if (!view->isVisible() || !model || !selection)
            continue;
        for (const QModelIndex& index : selection->selectedRows()) {
            const QString path = model->filePath(index);
            if (!path.isEmpty() && !paths.contains(path))
                paths.append(path);
        }
        if (!paths.isEmpty())
            break;
    }
    return paths;
}

void FileAndFolderDialog::accept()
{
    const QStringList chosen = selectedItems();
    if (chosen.isEmpty()) {
        QFileDialog::accept();
        if (result() == QDialog::Accepted)
            m_chosen = selectedFiles();
        return;
    }
    m_chosen = chosen;
    // Past the file dialog's own accept on purpose: with a folder chosen it would open it.
    QDialog::accept(); // NOLINT(bugprone-parent-virtual-call)
}
