/*
 * Drives a shown FileAndFolderDialog through its own widgets: it selects rows in the list view,
 * clicks Open and compares the chosen paths with the selected ones. The widgets are found by
 * object name, and the directory must have been read before anything can be selected.
 */
#include "platform/appkit/FileAndFolderDialog.h"

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The dialog's list view once the file system model has read the directory.
QListView* loadedListView(FileAndFolderDialog& dialog, int rows)
{
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!list)
        return nullptr;
    QDeadlineTimer deadline(10000);
    // The file system model reads the directory in the background and delivers rows through
    // events, so the wait must keep the event loop running. After ten seconds the list is returned
    // as it is.
    while (list->model()->rowCount(list->rootIndex()) < rows && !deadline.hasExpired())
        QTest::qWait(10);
    return list;
}

QPushButton* acceptButton(FileAndFolderDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(QDialogButtonBox::Open) : nullptr;
}

// A file and a folder selected together are both chosen by the accept
// button; a folder alone is chosen too, instead of being opened.
TEST(FileAndFolderDialog, TakesFilesAndFoldersTogether)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("Holiday"));
    QFile photo(dir.filePath("a.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("x");
    photo.close();

    struct Case {
        QStringList select;
    };
    const Case cases[] = { { { "a.jpg", "Holiday" } }, { { "Holiday" } }, { { "a.jpg" } } };
    for (const Case& c : cases) {
        // A new dialog for each case, so no selection or result carries over.
        FileAndFolderDialog dialog(nullptr, "Import Images");
        // The folder does not match this filter and must still be selectable.
        dialog.setNameFilters({ "Files (*.jpg)" });
        dialog.setDirectory(dir.path());
        dialog.show();
        QListView* list = loadedListView(dialog, 2);
        ASSERT_NE(list, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(model, nullptr);
        list->selectionModel()->clearSelection();
        QStringList expected;
        for (const QString& name : c.select) {
            const QModelIndex index = model->index(dir.filePath(name));
            ASSERT_TRUE(index.isValid()) << name.toStdString();
            // Select adds to the selection; a clearing flag would leave only the last name chosen.
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            expected << dir.filePath(name);
        }
        QPushButton* button = acceptButton(dialog);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // The click is handled before it returns, so the result can be read at once.
        button->click();

        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        QStringList chosen = dialog.chosenPaths();
        // Both lists are sorted because the order of the chosen paths does not matter here.
        chosen.sort();
        expected.sort();
        EXPECT_EQ(chosen, expected);
    }
}

} // namespace
