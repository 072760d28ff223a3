/*
 * Works the presets manager window as a user would: filtering, adding, duplicating, dragging,
 * renaming and closing. Two orders are at play, the stored list held by the controller and the
 * arranged rows that the filter lets through. Tests select and drag by arranged row and then
 * compare the stored list, so they also check the mapping between the two. Edits go straight into
 * the shared presets, and closing the window writes them to the files.
 */
#include "dialogs/PresetsManagerWindow.h"

#include "dialogs/DialogFixture.h"
#include "dialogs/ExportPresetView.h"
#include "dialogs/ExportPresetsFilterModel.h"
#include "presets/ExportPresetsController.h"
#include "support/QtPrinters.h"

#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

class PresetsManagerWindowTest : public DialogTest {
protected:
    // Replaces the stored list and opens a new window on it. It may be called again within a test:
    // the new window is built first, then the assignment destroys the earlier one, so the search
    // field starts empty.
    void open(const QStringList& presetNames)
    {
        QList<ExportPresetPtr> list;
        for (const QString& n : presetNames)
            list << preset(n);
        m_presets->setExportPresets(list);
        m_window
            = std::make_unique<PresetsManagerWindow>(m_presets->exportPresetsController(), m_presets.get());
        m_window->show();
    }
    void TearDown() override
    {
        // The window works on the controller and presets it was handed, so it has to go before the
        // base class tears down.
        m_window.reset();
        DialogTest::TearDown();
    }
    ExportPresetsController* controller() const { return m_presets->exportPresetsController(); }
    ExportPresetsFilterModel* arranged() const { return m_window->arrangedPresets(); }
    // The names as the table shows them, filter applied. names() gives the stored list, including
    // what the filter hides.
    QStringList shown() const
    {
        QStringList n;
        for (int r = 0; r < arranged()->rowCount(); ++r)
            n << arranged()->index(r, 0).data().toString();
        return n;
    }
    QStringList selectedNames() const
    {
        QStringList n;
        for (const ExportPresetPtr& p : controller()->selectedObjects())
            n << p->name().value_or(QString());
        return n;
    }
    // Selects arranged rows as a click in the list does.
    void selectRows(const QList<int>& rows)
    {
        QTableView* table = m_window->presetsListTable();
        // Cleared first because Select only adds to what is there. An empty list of rows therefore
        // leaves nothing selected.
        table->clearSelection();
        for (int r : rows)
            table->selectionModel()->select(
                arranged()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Drags the arranged rows and drops them at row, or on the row onto.
    bool drag(const QList<int>& rows, int row, int onto = -1)
    {
        QModelIndexList indexes;
        for (int r : rows)
            indexes << arranged()->index(r, 0);
        // mimeData() hands its result to the caller, hence the unique_ptr. The drop gets either a
        // row to insert before, with no parent index, or row -1 and the index it lands on.
        std::unique_ptr<QMimeData> data(arranged()->mimeData(indexes));
        return arranged()->dropMimeData(
            data.get(), Qt::MoveAction, row, 0, onto >= 0 ? arranged()->index(onto, 0) : QModelIndex());
    }

    std::unique_ptr<PresetsManagerWindow> m_window;
};

} // namespace

TEST_F(PresetsManagerWindowTest, FilterShowsNamesHoldingTheTextInAnyCase)
{
    open({ "JPEG Web", "TIFF Print", "Big jpg" });
    EXPECT_EQ(m_window->windowTitle(), "Export Presets Management");
    EXPECT_EQ(m_window->parentWidget(), nullptr);
    // Selects "TIFF Print", which the text typed next filters out. "jp" matches at the start of
    // "JPEG Web" and in the middle of "Big jpg".
    selectRows({ 1 });
    QTest::keyClicks(m_window->searchField(), "jp");
    EXPECT_EQ(shown(), (QStringList { "JPEG Web", "Big jpg" }));
    // The hidden preset is no longer edited.
    EXPECT_TRUE(controller()->selectedObjects().isEmpty());
    m_window->searchField()->clear();
    EXPECT_EQ(shown(), (QStringList { "JPEG Web", "TIFF Print", "Big jpg" }));
}

TEST_F(PresetsManagerWindowTest, NewPresetFollowsTheLastSelectedRowOrTheEnd)
{
    open({ "A", "B", "C" });
    selectRows({ 1 });
    m_window->addPresetButton()->click();
    EXPECT_EQ(names(), (QStringList { "A", "B", "New Preset", "C" }));
    EXPECT_EQ(selectedNames(), QStringList { "New Preset" });
    // The table has to follow too: the new preset, inserted after B, is at row 2.
    EXPECT_EQ(m_window->presetsListTable()->selectionModel()->selectedRows().first().row(), 2);

    selectRows({});
    m_window->createNewPreset();
    EXPECT_EQ(names(), (QStringList { "A", "B", "New Preset", "C", "New Preset" }));
    // With nothing selected the preset goes to the end, position 4 of five.
    EXPECT_EQ(controller()->selectionRows(), QList<qsizetype> { 4 });

    // Where the filter would hide it, the filter goes.
    QTest::keyClicks(m_window->searchField(), "b");
    // With "b" typed only B is listed, so arranged row 0 is stored row 1. "New Preset" has no b
    // and would be hidden at once, so the filter is cleared, and the preset lands right after B,
    // at stored row 2.
    selectRows({ 0 });
    m_window->createNewPreset();
    EXPECT_TRUE(m_window->searchField()->text().isEmpty());
    EXPECT_EQ(names(), (QStringList { "A", "B", "New Preset", "New Preset", "C", "New Preset" }));
    EXPECT_EQ(controller()->selectionRows(), QList<qsizetype> { 2 });
}

TEST_F(PresetsManagerWindowTest, DuplicatesFollowTheLastSelectedRowInOrder)
{
    open({ "A", "B", "C" });
    controller()->presetAt(0)->setImageFormat(QStringLiteral("PNG"));
    // A gap in the selection: both copies go behind the last selected row, C, and keep the order
    // of their originals, at 3 and 4.
    selectRows({ 0, 2 });
    m_window->duplicatePresetsButton()->click();
    EXPECT_EQ(names(), (QStringList { "A", "B", "C", "A - copy", "C - copy" }));
    EXPECT_EQ(selectedNames(), (QStringList { "A - copy", "C - copy" }));
    // A copy is an object of its own that carries the values along, here PNG.
    EXPECT_NE(controller()->presetAt(3), controller()->presetAt(0));
    EXPECT_EQ(controller()->presetAt(3)->imageFormat(), "PNG");
}

TEST_F(PresetsManagerWindowTest, DraggedRowsMoveWithinTheArrangedList)
{
    // rows, row and onto count arranged rows, while expected is the whole stored list. row is the
    // one to insert before, onto the one dropped on; with both at -1 the drop lands below all
    // rows.
    struct Case {
        const char* name;
        QStringList presets;
        const char* filter;
        QList<int> rows;
        int row;
        int onto;
        QStringList expected;
    };
    // In the last case the filter lists "jpg B" and "jpg D" as rows 0 and 1. Moving row 1 to 0
    // puts "jpg D" directly before "jpg B" in the stored list, so A and C, which are hidden, keep
    // their places around them.
    const Case cases[] = {
        { "rows 0 and 1 below D", { "A", "B", "C", "D" }, "", { 0, 1 }, 4, -1, { "C", "D", "A", "B" } },
        { "D onto A goes above A", { "A", "B", "C", "D" }, "", { 3 }, -1, 0, { "D", "A", "B", "C" } },
        { "below every row", { "A", "B", "C" }, "", { 0 }, -1, -1, { "B", "C", "A" } },
        { "while filtered", { "A", "jpg B", "C", "jpg D" }, "jpg", { 1 }, 0, -1,
            { "A", "jpg D", "jpg B", "C" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.presets);
        QTest::keyClicks(m_window->searchField(), c.filter);
        EXPECT_TRUE(drag(c.rows, c.row, c.onto));
        EXPECT_EQ(names(), c.expected);
        // The moved presets are the selected ones after the drop.
        EXPECT_EQ(controller()->selectedObjects().size(), c.rows.size());
    }
}

TEST_F(PresetsManagerWindowTest, DropsFromElsewhereOrOutOfRangeAreRefused)
{
    open({ "A", "B", "C" });
    // Written while the list was longer.
    std::unique_ptr<QMimeData> stale(arranged()->mimeData({ arranged()->index(2, 0) }));
    // The drag data still names row 2, which no longer exists, so the drop must be refused and not
    // moved to some other row.
    m_presets->exportPresetsController()->removeObjectsAtRows({ 2 });
    EXPECT_FALSE(arranged()->dropMimeData(stale.get(), Qt::MoveAction, 0, 0, {}));

    // Another list, another process, another type.
    ExportPresetsFilterModel other(controller());
    std::unique_ptr<QMimeData> foreign(other.mimeData({ other.index(0, 0) }));
    QMimeData forged;
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    forged.setData(ExportPresetsFilterModel::kDragType, QByteArray("\x00\x00\x00\x04junk", 8));
    QMimeData text;
    text.setText(QStringLiteral("0"));
    for (const QMimeData* data : { static_cast<const QMimeData*>(foreign.get()),
             static_cast<const QMimeData*>(&forged), static_cast<const QMimeData*>(&text) }) {
        EXPECT_FALSE(arranged()->canDropMimeData(data, Qt::MoveAction, 0, 0, {}));
        EXPECT_FALSE(arranged()->dropMimeData(data, Qt::MoveAction, 0, 0, {}));
    }
    EXPECT_EQ(names(), (QStringList { "A", "B" }));
}

TEST_F(PresetsManagerWindowTest, ControlsFollowTheSelection)
{
    open({ "A", "B" });
    // Compares all controls with a single condition: with a selection the editor and name field
    // show, without one the hint and the import button take their place. Adding stays possible
    // either way.
    const auto check = [&](bool selected) {
        EXPECT_EQ(m_window->presetViewContainer()->isVisible(), selected);
        EXPECT_EQ(m_window->presetNameField()->isVisible(), selected);
        EXPECT_EQ(m_window->presetNameLabel()->isVisible(), selected);
        EXPECT_EQ(m_window->noSelectedPresetsLabel()->isVisible(), !selected);
        EXPECT_EQ(m_window->importExamplePresetsButton()->isVisible(), !selected);
        EXPECT_TRUE(m_window->addPresetButton()->isEnabled());
        EXPECT_EQ(m_window->removePresetsButton()->isEnabled(), selected);
        EXPECT_EQ(m_window->duplicatePresetsButton()->isEnabled(), selected);
        EXPECT_EQ(m_window->exportPresetsButton()->isEnabled(), selected);
    };
    check(false);
    selectRows({ 1 });
    check(true);
    EXPECT_EQ(m_window->presetNameField()->text(), "B");
    m_window->presetNameField()->selectAll();
    // Typing over the selected "B" renames the preset, and both the stored list and the table show
    // the new name.
    QTest::keyClicks(m_window->presetNameField(), "Web");
    EXPECT_EQ(names(), (QStringList { "A", "Web" }));
    EXPECT_EQ(shown(), (QStringList { "A", "Web" }));
    // The editor edits the selected preset.
    EXPECT_EQ(m_window->presetViewController()->exportPresetController()->selectedPresets(),
        QList<ExportPresetPtr> { controller()->presetAt(1) });
    // "A" and "Web" differ, so the name field has no single text to show and says so in its
    // placeholder.
    selectRows({ 0, 1 });
    EXPECT_EQ(m_window->presetNameField()->placeholderText(), "Multiple values");
    // An edit with several selected goes to each of them.
    QComboBox* format = m_window->presetViewController()->imageFormatPopUp();
    const int png = format->findData(QStringLiteral("PNG"));
    format->setCurrentIndex(png);
    // setCurrentIndex() from code doesn't send activated(), which Qt reserves for a choice by the
    // user, so the test sends it itself.
    emit format->activated(png);
    EXPECT_EQ(controller()->presetAt(0)->imageFormat(), "PNG");
    EXPECT_EQ(controller()->presetAt(1)->imageFormat(), "PNG");
    // Removes both selected presets, which empties the list and the selection with it, so the
    // controls return to their first state.
    m_window->removePresetsButton()->click();
    EXPECT_TRUE(names().isEmpty());
    check(false);
}

TEST_F(PresetsManagerWindowTest, PresetsWithAnUnusableSizeAreRed)
{
    open({ "Mail" });
    const ExportPresetPtr mail = controller()->presetAt(0);
    const auto red
        = [&] { return arranged()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red; };
    EXPECT_FALSE(red());
    mail->setConstrainImageSize(true);
    mail->setConstrainType(QStringLiteral("file size"));
    mail->setDimensionUnit(QStringLiteral("byte"));
    // Connected after the setup, so the signals counted come from the change to 499. The view
    // needs one to repaint the row; more than one does no harm.
    QSignalSpy changed(arranged(), &QAbstractItemModel::dataChanged);
    mail->setDimension2(Decimal(499));
    EXPECT_TRUE(red());
    EXPECT_GE(changed.count(), 1);
    // 500 bytes is the smallest file size accepted: 499 is red, 500 is not.
    mail->setDimension2(Decimal(500));
    EXPECT_FALSE(red());
}

TEST_F(PresetsManagerWindowTest, ClosingWritesTheFilesOnceAndTellsTheOpener)
{
    open({ "A", "B", "C" });
    // Moves C to the front, giving C, A, B. Stored row 1 is then A, the preset renamed on the next
    // line, so the file must hold C, Renamed, B.
    EXPECT_TRUE(drag({ 2 }, 0));
    controller()->presetAt(1)->setName(QStringLiteral("Renamed"));
    QSignalSpy closed(m_window.get(), &PresetsManagerWindow::didClose);
    m_window->close();
    ASSERT_EQ(closed.count(), 1);
    // The signal carries the window itself, so that the opener can tell which one closed.
    EXPECT_EQ(closed.first().first().value<QObject*>(), m_window.get());
    int code = 0;
    const auto written
        = ExportPreset::readPresetsFromFile(UserDefaults::standard().stringValue("exportPresetsFile"), &code);
    ASSERT_TRUE(written);
    QStringList writtenNames;
    for (const PresetItem& item : *written)
        writtenNames << std::dynamic_pointer_cast<ExportPreset>(std::get<XMLPresetPtr>(item))
                            ->name()
                            .value_or(QString());
    EXPECT_EQ(writtenNames, (QStringList { "C", "Renamed", "B" }));
    // Showing the window again and closing it a second time must not signal again, so an opener is
    // told once per window.
    m_window->show();
    m_window->close();
    EXPECT_EQ(closed.count(), 1);
}
