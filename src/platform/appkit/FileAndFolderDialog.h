#pragma once

#include <QFileDialog>
#include <QStringList>

// An open dialog that takes files and folders together, as the import does:
// the user selects any mix of files and folders and presses the accept
// button; double-clicking a folder still opens it. A typed name with nothing
// selected is handled as by any file dialog.
class FileAndFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit FileAndFolderDialog(QWidget* parent = nullptr, const QString& caption = QString());

    // The files and folders chosen when the dialog was accepted.
    QStringList chosenPaths() const { return m_chosen; }

public slots:
    void accept() override;

private:
    // The selected items of the dialog's views, files and folders alike.
    QStringList selectedItems() const;

    QStringList m_chosen;
};
