// The presets tree as a model: drops move items in drag order, the built-in
// group keeps the first place and takes nothing, groups never enter themselves,
// foreign or stale payloads are refused, and views keep their expansion.
#include "panels/PresetsTreeModel.h"

#include "presets/PresetsManager.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

UserPresetPtr preset(const QString& name)
{
    auto p = std::make_shared<UserPreset>();
    p->setName(name);
    return p;
}

// Links both ways: the group lists its presets, and each preset is told its parent. A group filled
// without the second step would leave presets that cannot name the group they sit in.
PresetGroupPtr group(const QString& name, const QList<UserPresetPtr>& presets, bool builtin = false)
{
    auto g = std::make_shared<PresetGroup>();
    g->name = name;
    g->builtin = builtin;
    for (const UserPresetPtr& p : presets) {
        p->setParentGroup(g);
        g->items.append(XMLPresetPtr(p));
    }
    return g;
}

// Each test starts from the same tree: Built-In with B1 and B2, Mine with presets 1 to 5 in rows 0
// to 4 and Inner in row 5, then Loose at top-level row 2. The store is declared before the model
// and the model before its tester, because each is built on the one above it.
class PresetsTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_builtIn = group("Built-In", { preset("B1"), preset("B2") }, true);
        m_group = group("Mine", { preset("1"), preset("2"), preset("3"), preset("4"), preset("5") });
        m_inner = group("Inner", { preset("i1") });
        // group() takes presets only, so a nested group gets both of its links by hand.
        m_inner->parentGroup = m_group;
        m_group->items.append(m_inner);
        m_loose = preset("Loose");
        m_store.setUserPresets({ m_builtIn, m_group, XMLPresetPtr(m_loose) });
    }
    // Reads the titles through the model's own rows and data, as a view would, so a change made in
    // the store but not shown by the model is noticed.
    QStringList titles(const QModelIndex& parent) const
    {
        QStringList out;
        for (int r = 0; r < m_model.rowCount(parent); ++r)
            out << m_model.index(r, 0, parent).data().toString();
        return out;
    }
    // Looked up afresh on each call, because a plain model index does not follow its item when a
    // move shifts the rows.
    QModelIndex groupIndex() const { return m_model.indexOf(m_group); }
    // The caller owns the returned data, hence the unique_ptr around it in the tests.
    QMimeData* drag(const QList<QModelIndex>& indexes) const { return m_model.mimeData(indexes); }
    QModelIndex child(int row) const { return m_model.index(row, 0, groupIndex()); }

    PresetsManager m_store;
    PresetsTreeModel m_model { &m_store };
    // Checks the model's consistency at every change it signals. In this mode a violation is
    // logged as a warning and does not by itself fail the test.
    QAbstractItemModelTester m_tester { &m_model, QAbstractItemModelTester::FailureReportingMode::Warning };
    PresetGroupPtr m_builtIn, m_group, m_inner;
    UserPresetPtr m_loose;
};

} // namespace

TEST_F(PresetsTreeModelTest, DraggedPresetsLandInDragOrder)
{
    std::unique_ptr<QMimeData> data(drag({ child(1), child(2) }));
    // Row 5 is counted before anything is taken out: it points at Inner. Removing 2 and 3 moves
    // Inner up to row 3, and the two presets must still land right before it.
    EXPECT_TRUE(m_model.dropMimeData(data.get(), Qt::MoveAction, 5, 0, groupIndex()));
    EXPECT_EQ(titles(groupIndex()), QStringList({ "1", "4", "5", "2", "3", "Inner" }));

    // Onto a group: its first places, in drag order.
    data.reset(drag({ m_model.indexOf(XMLPresetPtr(m_loose)), child(4) }));
    // Row -1 means onto the parent itself. After the first drop Mine reads 1, 4, 5, 2, 3, Inner,
    // so child(4) is now the preset 3. The dragged items come from two different parents.
    EXPECT_TRUE(m_model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, m_model.indexOf(m_inner)));
    EXPECT_EQ(titles(m_model.indexOf(m_inner)), QStringList({ "Loose", "3", "i1" }));
    EXPECT_EQ(m_loose->parentGroup(), m_inner);

    // Onto the view as a whole: the end of the top level.
    data.reset(drag({ m_model.indexOf(m_inner) }));
    EXPECT_TRUE(m_model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, QModelIndex()));
    EXPECT_EQ(titles(QModelIndex()), QStringList({ "Built-In", "Mine", "Inner" }));
    // A group at the top level has no parent, so the weak link must be empty after the move.
    EXPECT_EQ(m_inner->parentGroup.lock(), nullptr);

    // Before the built-in group: just after it.
    data.reset(drag({ m_model.indexOf(m_inner) }));
    EXPECT_TRUE(m_model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(titles(QModelIndex()), QStringList({ "Built-In", "Inner", "Mine" }));
}

TEST_F(PresetsTreeModelTest, DropsThatWouldBreakTheTreeAreRefused)
{
    const QModelIndex builtIn = m_model.indexOf(m_builtIn);
    // The row and parent are passed on as a view would give them: -1 with a parent means onto it,
    // 0 or more means before that row inside it.
    struct Case {
        const char* name;
        QList<QModelIndex> dragged;
        int row;
        QModelIndex parent;
    };
    // The indexes are taken once for all cases. They stay right only because every drop is
    // refused; an accepted one would shift rows under the later cases.
    const std::vector<Case> cases = {
        { "onto a preset", { child(0) }, -1, m_model.indexOf(XMLPresetPtr(m_loose)) },
        { "onto the built-in group", { child(0) }, -1, builtIn },
        { "between built-in presets", { child(0) }, 1, builtIn },
        { "a group into itself", { groupIndex() }, 0, groupIndex() },
        { "a group into its descendant", { groupIndex() }, 0, m_model.indexOf(m_inner) },
        { "a built-in preset", { m_model.index(0, 0, builtIn) }, 0, groupIndex() },
    };
    const QStringList before = titles(groupIndex());
    for (const Case& c : cases) {
        std::unique_ptr<QMimeData> data(drag(c.dragged));
        EXPECT_FALSE(m_model.dropMimeData(data.get(), Qt::MoveAction, c.row, 0, c.parent)) << c.name;
    }
    EXPECT_EQ(titles(groupIndex()), before);
    EXPECT_FALSE(m_model.flags(builtIn) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(m_model.flags(m_model.index(0, 0, builtIn)) & Qt::ItemIsEditable);

    // Another process's token, and an item no longer in the tree.
    std::unique_ptr<QMimeData> data(drag({ child(0) }));
    QByteArray payload = data->data(PresetsTreeModel::kMimeType);
    // Changes one character and keeps the rest of a real payload: an 'a' becomes 'b', anything
    // else becomes 'a', so the result surely differs.
    payload[10] = payload[10] == 'a' ? 'b' : 'a';
    QMimeData foreign;
    foreign.setData(PresetsTreeModel::kMimeType, payload);
    EXPECT_FALSE(m_model.dropMimeData(&foreign, Qt::MoveAction, 0, 0, QModelIndex()));
    data.reset(drag({ m_model.indexOf(XMLPresetPtr(m_loose)) }));
    // Loose is still at top-level row 2, since every drop so far was refused. The payload was made
    // while it was in the tree, so only the lookup at drop time can notice that it is gone.
    m_store.removeUserPresetItems(nullptr, 2, 1);
    EXPECT_FALSE(m_model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, groupIndex()));
}

TEST_F(PresetsTreeModelTest, AGroupDraggedWithItsChildrenCarriesThemAndStaysExpanded)
{
    QTreeView view;
    view.setModel(&m_model);
    view.expand(groupIndex());
    view.expand(m_model.indexOf(m_inner));
    // Both Inner and its own child i1 are dragged. The child has to travel inside its group; moved
    // as an item of its own it would end up beside Inner in Mine.
    std::unique_ptr<QMimeData> data(
        drag({ m_model.indexOf(m_inner), m_model.index(0, 0, m_model.indexOf(m_inner)) }));
    EXPECT_TRUE(m_model.dropMimeData(data.get(), Qt::MoveAction, 1, 0, groupIndex()));
    EXPECT_EQ(titles(groupIndex()), QStringList({ "1", "Inner", "2", "3", "4", "5" }));
    EXPECT_EQ(titles(m_model.indexOf(m_inner)), QStringList({ "i1" }));
    // A tree view remembers expanded rows by persistent index. Those survive when the model
    // reports a move, whereas removing and inserting the group again would collapse it.
    EXPECT_TRUE(view.isExpanded(m_model.indexOf(m_inner)));
    EXPECT_TRUE(view.isExpanded(groupIndex()));
}
