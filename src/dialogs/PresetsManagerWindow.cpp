/*
 * Connects a filtered table of presets, a name field and an editor to one controller, whose
 * selection is the shared state. Table clicks go through selectionFromTable into the controller,
 * and changes there come back through selectionFromController, which also sets what is enabled,
 * hidden and named. A flag keeps these two from answering each other endlessly. Commands work out
 * a place in arranged rows, translate it to a content row and only then change the list. Closing
 * stores the window's geometry and has the preset files written before it is announced.
 */
#include "dialogs/PresetsManagerWindow.h"

#include "dialogs/ControllerExportPresetSelection.h"
#include "dialogs/ExportPresetView.h"
#include "dialogs/ExportPresetsFilterModel.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPresetsController.h"
#include "presets/PresetsManager.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

PresetsManagerWindow::PresetsManagerWindow(
    ExportPresetsController* presetsController, PresetsManager* presets)
    : QWidget(nullptr, Qt::Window)
    , m_presetsController(presetsController)
    , m_presets(presets)
{
    setWindowTitle(QStringLiteral("Export Presets Management"));
    // Closing only hides the window, so the object still exists for whoever handles didClose.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The filter model and the selection must exist before buildWindow, which hands them to the
    // table and the editor; setBindings in turn needs the finished widgets.
    m_arranged = new ExportPresetsFilterModel(presetsController, this);
    m_selection = new ControllerExportPresetSelection(presetsController, this);
    buildWindow();
    setBindings();
    // closeEvent stores the geometry under this same key, so the two must change together.
    const QByteArray geometry
        = UserDefaults::standard().value(QStringLiteral("windowFrame") + kAutosaveName).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    else
        resize(720, 520);
}

PresetsManagerWindow::~PresetsManagerWindow() = default;

void PresetsManagerWindow::buildWindow()
{
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(QStringLiteral("Filter"));
    m_searchField->setClearButtonEnabled(true);
    left->addWidget(m_searchField);
    m_presetsListTable = new QTableView(this);
    // Setting the model also gives the table a new selection model, the one setBindings connects
    // to; a model set later would leave that connection on the old one.
    m_presetsListTable->setModel(m_arranged);
    m_presetsListTable->horizontalHeader()->hide();
    m_presetsListTable->horizontalHeader()->setStretchLastSection(true);
    m_presetsListTable->verticalHeader()->hide();
    m_presetsListTable->setShowGrid(false);
    m_presetsListTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_presetsListTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_presetsListTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_presetsListTable->setDragEnabled(true);
    m_presetsListTable->setAcceptDrops(true);
    m_presetsListTable->setDropIndicatorShown(true);
    m_presetsListTable->setDragDropMode(QAbstractItemView::DragDrop);
    m_presetsListTable->setDefaultDropAction(Qt::MoveAction);
    // Drops then insert between rows instead of overwriting the row under the pointer.
    m_presetsListTable->setDragDropOverwriteMode(false);
    left->addWidget(m_presetsListTable, 1);
    auto* listButtons = new QHBoxLayout;
    m_addPresetButton = new QPushButton(QStringLiteral("+"), this);
    m_addPresetButton->setToolTip(QStringLiteral("New preset"));
    m_removePresetsButton = new QPushButton(QStringLiteral("\u2212"), this);
    m_removePresetsButton->setToolTip(QStringLiteral("Remove the selected presets"));
    m_duplicatePresetsButton = new QPushButton(QStringLiteral("Duplicate"), this);
    m_exportPresetsButton = new QPushButton(QStringLiteral("Export\u2026"), this);
    m_importPresetsButton = new QPushButton(QStringLiteral("Import\u2026"), this);
    for (QPushButton* b : { m_addPresetButton, m_removePresetsButton, m_duplicatePresetsButton,
             m_exportPresetsButton, m_importPresetsButton }) {
        b->setAutoDefault(false);
        listButtons->addWidget(b);
    }
    listButtons->addStretch(1);
    left->addLayout(listButtons);
    outer->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    m_presetNameLabel = new QLabel(QStringLiteral("Name:"), this);
    m_presetNameField = new QLineEdit(this);
    nameRow->addWidget(m_presetNameLabel);
    nameRow->addWidget(m_presetNameField, 1);
    right->addLayout(nameRow);
    // The editor container shares this column with the "No preset selected" label and the example
    // button; selectionFromController shows either the editor or the other two.
    m_presetViewContainer = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(m_presetViewContainer);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    m_presetViewController = new ExportPresetView(m_selection, m_presetViewContainer);
    editorLayout->addWidget(m_presetViewController);
    editorLayout->addStretch(1);
    right->addWidget(m_presetViewContainer, 1);
    m_noSelectedPresetsLabel = new QLabel(QStringLiteral("No preset selected"), this);
    m_noSelectedPresetsLabel->setAlignment(Qt::AlignCenter);
    m_noSelectedPresetsLabel->setEnabled(false);
    right->addWidget(m_noSelectedPresetsLabel, 1);
    m_importExamplePresetsButton = new QPushButton(QStringLiteral("Import Example Presets"), this);
    m_importExamplePresetsButton->setAutoDefault(false);
    right->addWidget(m_importExamplePresetsButton, 0, Qt::AlignCenter);
    outer->addLayout(right, 3);

    connect(m_addPresetButton, &QPushButton::clicked, this, &PresetsManagerWindow::createNewPreset);
    connect(m_removePresetsButton, &QPushButton::clicked, this, &PresetsManagerWindow::removePresets);
    connect(m_duplicatePresetsButton, &QPushButton::clicked, this, &PresetsManagerWindow::duplicatePresets);
    connect(m_exportPresetsButton, &QPushButton::clicked, this, &PresetsManagerWindow::exportPresets);
    connect(m_importPresetsButton, &QPushButton::clicked, this, &PresetsManagerWindow::importPresets);
    connect(m_importExamplePresetsButton, &QPushButton::clicked, this,
        &PresetsManagerWindow::importExamplePresets);
}

// What the bindings of the list's controller do: filter, names, enabled and
// hidden states and the name field follow the controller's selection.
void PresetsManagerWindow::setBindings()
{
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_arranged->setFilterText(text);
        // Presets the filter hides are no longer selected, so the editor never changes what is not shown.
        if (!m_presetsController)
            return;
        QList<qsizetype> shown;
        // This has to follow setFilterText, because a preset the new filter hides then maps to -1
        // and drops out of the selection.
        for (qsizetype row : m_presetsController->selectionRows())
            if (m_arranged->arrangedIndexOfContentRow(row) >= 0)
                shown << row;
        m_presetsController->setSelectionRows(shown);
    });
    connect(m_presetsListTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &PresetsManagerWindow::selectionFromTable);
    // Filtering, inserting, removing and resetting all shift arranged rows, so the table's
    // selection is rebuilt from the controller's content rows after each of them.
    connect(
        m_arranged, &QAbstractItemModel::layoutChanged, this, &PresetsManagerWindow::selectionFromController);
    connect(
        m_arranged, &QAbstractItemModel::rowsInserted, this, &PresetsManagerWindow::selectionFromController);
    connect(
        m_arranged, &QAbstractItemModel::rowsRemoved, this, &PresetsManagerWindow::selectionFromController);
    connect(
        m_arranged, &QAbstractItemModel::modelReset, this, &PresetsManagerWindow::selectionFromController);
    if (m_presetsController)
        connect(m_presetsController, &ExportPresetsController::selectionChanged, this,
            &PresetsManagerWindow::selectionFromController);
    connect(m_selection, &ExportPresetSelection::selectionChanged, this,
        &PresetsManagerWindow::selectionFromController);
    // textEdited fires for typing but not for setText, so filling the field in
    // selectionFromController renames nothing. Typing with several presets selected gives all of
    // them the same name.
    connect(m_presetNameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        for (const ExportPresetPtr& p : m_selection->selectedPresets())
            p->setName(text);
    });
    // Brings buttons, labels and the name field in line with the selection that exists when the
    // window opens.
    selectionFromController();
}

// Carries the user's selection in the table to the controller. Changes that
// selectionFromController makes to the table arrive here too and are dropped by the flag.
void PresetsManagerWindow::selectionFromTable()
{
    if (m_syncingSelection || !m_presetsController)
        return;
    QList<qsizetype> rows;
    for (const QModelIndex& i : m_presetsListTable->selectionModel()->selectedRows())
        rows << m_arranged->contentRowForArrangedIndex(i.row());
    // While the flag is set, a selectionFromController call triggered by the controller leaves the
    // table alone, so the user's selection is not rewritten halfway. The call after the flag is
    // cleared does the full update.
    m_syncingSelection = true;
    m_presetsController->setSelectionRows(rows);
    m_syncingSelection = false;
    selectionFromController();
    // One row chosen: it comes into view.
    if (rows.size() == 1)
        scrollToLastSelectedRow();
}

// Brings the table and the right-hand side in line with the controller. It is connected to many
// signals and may run several times for one change, so each step must be repeatable without
// further effect.
void PresetsManagerWindow::selectionFromController()
{
    if (!m_presetsController)
        return;
    const QList<ExportPresetPtr> selected = m_presetsController->selectedObjects();
    if (!m_syncingSelection) {
        m_syncingSelection = true;
        QItemSelection selection;
        for (qsizetype row : m_presetsController->selectionRows()) {
            const int arranged = m_arranged->arrangedIndexOfContentRow(row);
            // A selected preset that the filter hides has no row to mark in the table.
            if (arranged >= 0)
                selection.select(m_arranged->index(arranged, 0), m_arranged->index(arranged, 0));
        }
        // An empty selection clears the table, and the Rows flag widens each column 0 index to its
        // full row.
        m_presetsListTable->selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_syncingSelection = false;
    }
    const bool canRemove = !selected.isEmpty();
    m_addPresetButton->setEnabled(true);
    m_removePresetsButton->setEnabled(canRemove);
    m_duplicatePresetsButton->setEnabled(canRemove);
    m_exportPresetsButton->setEnabled(canRemove);
    m_presetViewContainer->setHidden(!canRemove);
    m_noSelectedPresetsLabel->setHidden(canRemove);
    m_importExamplePresetsButton->setHidden(canRemove);
    m_presetNameField->setHidden(!canRemove);
    m_presetNameLabel->setHidden(!canRemove);

    // One name for all selected, or none with a marker when they differ.
    QString name;
    // Two presets both named "A" show "A"; "A" and "B" leave the field empty with the placeholder.
    // A missing name counts as empty in this comparison.
    bool same = true;
    for (int i = 0; i < selected.size(); ++i) {
        const QString n = selected.at(i)->name().value_or(QString());
        if (i == 0)
            name = n;
        else if (n != name)
            same = false;
    }
    m_presetNameField->setPlaceholderText(same ? QString() : QStringLiteral("Multiple values"));
    const QString shown = same ? name : QString();
    // setText would move the cursor to the end and drop the undo history, so the field is left
    // alone when it already holds the name, as it does while the user types.
    if (m_presetNameField->text() != shown) {
        const QSignalBlocker blocker(m_presetNameField);
        m_presetNameField->setText(shown);
    }
    // Renaming the selected preset keeps the field in step with the list.
    for (const ExportPresetPtr& p : selected)
        connect(p.get(), &ExportPreset::nameChanged, this, &PresetsManagerWindow::selectionFromController,
            Qt::UniqueConnection);
}

void PresetsManagerWindow::revealName(const QString& name)
{
    // Clearing the field emits textChanged, so the filter is already lifted and the rows
    // rearranged when this returns. Callers must therefore work out arranged rows only afterwards.
    if (!m_arranged->acceptsName(name))
        m_searchField->clear();
}

// Gives -1 when nothing is selected or the filter hides all that is; hidden rows map to -1 and
// never win the maximum.
int PresetsManagerWindow::lastSelectedArrangedRow() const
{
    int last = -1;
    if (m_presetsController)
        for (qsizetype row : m_presetsController->selectionRows())
            last = qMax(last, m_arranged->arrangedIndexOfContentRow(row));
    return last;
}

void PresetsManagerWindow::createNewPreset()
{
    if (!m_presetsController)
        return;
    auto preset = std::make_shared<ExportPreset>();
    // A filter that would hide the new preset goes, so that it is seen where it lands.
    revealName(preset->name().value_or(QString()));
    int last = lastSelectedArrangedRow();
    // With four rows shown and none selected, last becomes 3 and the preset goes to arranged row
    // 4, the end. With row 1 selected it goes to row 2. In an empty list last stays -1, which
    // gives row 0.
    if (last < 0)
        last = m_arranged->rowCount() - 1;
    const int arranged = last + 1;
    m_presetsController->insertObject(preset, m_arranged->contentRowForArrangedIndex(arranged));
    // The row exists only after the insertion, so scrolling comes last.
    scrollToArrangedRow(arranged);
}

void PresetsManagerWindow::removePresets()
{
    // Selection rows are already content rows, so they go to the controller without translation.
    if (m_presetsController)
        m_presetsController->removeObjectsAtRows(m_presetsController->selectionRows());
}

void PresetsManagerWindow::duplicatePresets()
{
    if (!m_presetsController)
        return;
    const QList<ExportPresetPtr> selected = m_presetsController->selectedObjects();
    if (selected.isEmpty())
        return;
    // All copies are made and named before the first insertion, because revealName can change the
    // arranged rows that the position below is counted in.
    QList<ExportPresetPtr> copies;
    for (const ExportPresetPtr& preset : selected) {
        ExportPresetPtr copy = preset->copy();
        copy->setName(preset->name().value_or(QString()) + QStringLiteral(" - copy"));
        revealName(copy->name().value_or(QString()));
        copies << copy;
    }
    const int last = lastSelectedArrangedRow();
    QList<qsizetype> rows;
    for (int i = 0; i < copies.size(); ++i) {
        // With arranged rows 0 and 2 selected, last is 2 and the copies go to rows 3 and 4,
        // pushing the former row 3 down to 5. Each position is translated after the previous
        // insertion, and as later copies land further down, the rows collected so far stay
        // correct.
        const qsizetype at = m_arranged->contentRowForArrangedIndex(last + 1 + i);
        m_presetsController->insertObject(copies.at(i), at);
        rows << at;
    }
    // The copies become the selection only once all are in, and the view then scrolls to the last
    // one.
    m_presetsController->setSelectionRows(rows);
    scrollToArrangedRow(last + int(copies.size()));
}

void PresetsManagerWindow::exportPresets()
{
    // Both are guarded pointers that turn null if their object is destroyed while the window
    // lives, which is why the commands test them first.
    if (!m_presets || !m_presetsController)
        return;
    PresetsTree tree;
    for (const ExportPresetPtr& p : m_presetsController->selectedObjects())
        tree << PresetItem(XMLPresetPtr(p));
    // With nothing selected the tree is empty and no export starts.
    if (!tree.isEmpty())
        m_presets->exportPresetsOfType(tree, PresetsFileTypeExportPresets);
}

void PresetsManagerWindow::importPresets()
{
    if (m_presets)
        m_presets->importPresetsOfType(PresetsFileTypeExportPresets);
}

void PresetsManagerWindow::importExamplePresets()
{
    if (m_presets)
        m_presets->importExamplePresetsOfType(PresetsFileTypeExportPresets);
}

void PresetsManagerWindow::scrollToLastSelectedRow()
{
    scrollToArrangedRow(lastSelectedArrangedRow());
}

void PresetsManagerWindow::scrollToArrangedRow(int row)
{
    // Rows out of range are ignored, so callers can pass -1 for no selection or a row they
    // computed without checking it.
    if (row >= 0 && row < m_arranged->rowCount())
        m_presetsListTable->scrollTo(m_arranged->index(row, 0));
}

void PresetsManagerWindow::closeEvent(QCloseEvent* event)
{
    // The base class handles the event first, so a refused close saves and announces nothing.
    QWidget::closeEvent(event);
    if (!event->isAccepted() || m_closed)
        return;
    // The work below happens at most once for each window object, even if further close events
    // arrive.
    m_closed = true;
    UserDefaults::standard().setValue(QStringLiteral("windowFrame") + kAutosaveName, saveGeometry());
    if (m_presets)
        m_presets->writePresetFiles();
    // Emitted last, so that listeners find the geometry stored and the writing already requested,
    // and nothing here touches the window after they have run.
    emit didClose(this);
}
