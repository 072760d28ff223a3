/*
 * Tests the two-page guide from offer to close: when it may open, how pages turn, where its
 * buttons lie and how it changes and restores the window's layout and panel. A boolean default
 * holds the launch offer; unforced opening depends on it, and closing the guide clears it. Button
 * rectangles exist only after a paint, so helpers wait for the first one or force another after a
 * page change.
 */
#include "help/QuickStartWizard.h"

#include "app/ActionRouter.h"
#include "app/MainWindowLayout.h"
#include "help/OverlayWindowFixture.h"
#include "panels/SidePanel.h"

#include <QAction>
#include <QFontMetricsF>
#include <QPointer>
#include <functional>

namespace {

const QString kOffer = QStringLiteral("showQuickStartGuide");

class QuickStartWizardTest : public OverlayWindowTest {
protected:
    // The base sets up the temporary defaults file first; writing the offer earlier would put it
    // in another store.
    void SetUp() override
    {
        OverlayWindowTest::SetUp();
        UserDefaults::standard().setValue(kOffer, true);
    }
    bool offered() const { return UserDefaults::standard().boolValue(kOffer); }
    // Waits for the fade-in's first paint, which places the bar.
    static bool drawn(QuickStartWizard* guide)
    {
        // A null guide gives false, so callers may pass on the result of a refused opening.
        return guide && QTest::qWaitFor([guide] { return !guide->nextButtonRect().isEmpty(); }, 1500);
    }
    // The guide opened from the help menu, drawn once.
    QuickStartWizard* openFromMenu()
    {
        QAction* item = nullptr;
        for (QAction* action : m_window.window()->findChildren<QAction*>())
            if (action->text() == QLatin1String("Quick Start Guide"))
                item = action;
        EXPECT_NE(item, nullptr);
        // The action is run through the router, as a menu choice would be; a missing or refused
        // item ends in null, which the tests assert on.
        if (!item || !m_window.actionRouter()->perform(item))
            return nullptr;
        QuickStartWizard* guide = QuickStartWizard::openWizard();
        return drawn(guide) ? guide : nullptr;
    }
    static void click(QuickStartWizard* guide, const QRectF& r)
    {
        QTest::mouseClick(guide, Qt::LeftButton, {}, r.center().toPoint());
        // Painting at once moves the button rectangles to the new page, so the next click does not
        // aim at old positions.
        guide->grab();
    }
};

TEST_F(QuickStartWizardTest, TheLaunchOfferGivesWayToTheDefaultAndToAnOpenOverlay)
{
    QPointer<TipPage> tip = TipPage::showPage(TipPageCustomize, false, 0);
    ASSERT_NE(tip, nullptr);
    // The offer still stands here, so only the open tip can be the reason for the refusal.
    EXPECT_EQ(QuickStartWizard::showWizardForced(false), nullptr);
    EXPECT_FALSE(tip->isClosing());

    // The help menu's guide replaces the tip; non-forced tips stay away under it.
    QuickStartWizard* guide = openFromMenu();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(tip->isClosing());
    EXPECT_EQ(TipPage::showPage(TipPageCopySettings, false, 0), nullptr);
    EXPECT_EQ(QuickStartWizard::currentHelpOverlay(), guide);
    guide->closeOverlay();
    settle();

    // Closing the guide opened from the menu has used up the offer too. From here only the forced
    // call opens it, and closing that one must not bring the offer back.
    ASSERT_FALSE(offered());
    EXPECT_EQ(QuickStartWizard::showWizardForced(false), nullptr);
    guide = QuickStartWizard::showWizardForced(true);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->textFontSize(), 18);
    guide->closeOverlay();
    EXPECT_FALSE(offered());
}

TEST_F(QuickStartWizardTest, EveryWayOfClosingEndsTheOffer)
{
    struct Case {
        const char* name;
        quint64 page;
        std::function<void(QuickStartWizard*)> close;
    };
    const QList<Case> cases = {
        { "escape", 1, [](QuickStartWizard* g) { key(g, Qt::Key_Escape, QStringLiteral("\x1b")); } },
        { "click outside", 1, [](QuickStartWizard* g) { click(g, QRectF(600, 300, 2, 2)); } },
        { "click outside on the last page", 2, [](QuickStartWizard* g) { click(g, QRectF(20, 20, 2, 2)); } },
        { "finish", 2, [](QuickStartWizard* g) { click(g, g->nextButtonRect()); } },
        { "a forced tip", 1, [](QuickStartWizard*) { TipPage::showPage(TipPageCopySettings, true, 0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends with the offer cleared, so it is renewed for the unforced opening below.
        UserDefaults::standard().setValue(kOffer, true);
        QuickStartWizard* guide = QuickStartWizard::showWizardForced(false);
        ASSERT_TRUE(drawn(guide));
        guide->setCurrentPage(c.page);
        // Page 2 must be painted before the finish case reads the next button's rectangle.
        guide->grab();
        c.close(guide);
        EXPECT_TRUE(guide->isClosing());
        EXPECT_FALSE(offered());
        // Ends the tip opened by the last case and lets the fading guide go, so that no overlay
        // carries over.
        TipPage::resetSession();
        settle();
    }
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(QuickStartWizardTest, PagesTurnByButtonsAndArrowsAndTheEndsBeep)
{
    QuickStartWizard* guide = openFromMenu();
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(guide->totalPages(), 2u);
    enum Action { Left, Right, Next, Back };
    struct Case {
        quint64 from;
        Action action;
        quint64 to;
        int beeps;
    };
    // On page 2 the right arrow stays on page 2 and beeps, as the left arrow does on page 1. Next
    // is not pressed on the last page here, since there it closes the guide.
    for (const Case& c : {
             Case { 1, Right, 2, 0 },
             Case { 2, Right, 2, 1 },
             Case { 2, Left, 1, 0 },
             Case { 1, Left, 1, 1 },
             Case { 1, Next, 2, 0 },
             Case { 2, Back, 1, 0 },
         }) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.action);
        guide->setCurrentPage(c.from);
        guide->grab();
        // The counter runs on through the loop, so each case compares with its own starting value.
        const int beeps = m_beeps;
        switch (c.action) {
        case Left:
            key(guide, Qt::Key_Left, QString());
            break;
        case Right:
            key(guide, Qt::Key_Right, QString());
            break;
        case Next:
            click(guide, guide->nextButtonRect());
            break;
        case Back:
            click(guide, guide->backButtonRect());
            break;
        }
        EXPECT_EQ(guide->currentPage(), c.to);
        EXPECT_EQ(m_beeps - beeps, c.beeps);
        EXPECT_FALSE(guide->isClosing());
    }
    guide->closeOverlay();
}

TEST_F(QuickStartWizardTest, TheBarIn1200By800)
{
    QuickStartWizard* guide = openFromMenu();
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(guide->size(), QSize(1200, 800));
    const double h = QFontMetricsF(guide->textFont())
                         .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("1 / 2 - Basic workflow"))
                         .height();
    // Centred on the band 40 points high above the lower edge.
    const double top = 800 - (40 - (40 - (h + 10)) / 2) - (h + 10);
    // The two buttons mirror each other about the window's centre at 600: 350 to 450 and 750 to
    // 850. The first page has no way back, so its back rectangle is null.
    EXPECT_EQ(guide->nextButtonRect(), QRectF(750, top, 100, h + 10));
    EXPECT_TRUE(guide->backButtonRect().isNull());
    guide->setCurrentPage(2);
    guide->grab();
    EXPECT_EQ(guide->nextButtonRect(), QRectF(750, top, 100, h + 10));
    EXPECT_EQ(guide->backButtonRect(), QRectF(350, top, 100, h + 10));
    EXPECT_EQ(QuickStartWizard::pageTitle(2), QStringLiteral("Main window overview"));
    guide->closeOverlay();
}

TEST_F(QuickStartWizardTest, TheGuideShowsBrowserAndPreviewWithoutAPanelAndPutsThemBack)
{
    focusPhoto();
    struct Case {
        qint32 layout;
        bool panel;
    };
    // The first two cases have a layout to restore and no panel; the third already has the guide's
    // layout and has only a panel to restore.
    for (const Case& c : { Case { MainWindowLayoutBrowser, false }, Case { MainWindowLayoutPreview, false },
             Case { MainWindowLayoutBrowserAndPreview, true } }) {
        SCOPED_TRACE(c.layout);
        m_window.setLayout(c.layout);
        SidePanel* panel = c.panel ? m_window.panelAdjustmentsController() : nullptr;
        m_window.setPanel(panel, false);
        // Layout and panel must have come to rest, or the guide would record a state halfway
        // through a change.
        settle();
        ASSERT_EQ(m_window.currentPanel(), panel);

        QuickStartWizard* guide = QuickStartWizard::showWizardForced(true);
        ASSERT_NE(guide, nullptr);
        // The layout changes within the call, while the panel is still there right after it.
        EXPECT_EQ(m_window.currentLayout(), MainWindowLayoutBrowserAndPreview);
        // The panel goes a moment after the first paint.
        EXPECT_EQ(m_window.currentPanel(), panel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.currentPanel() == nullptr; }, 500));

        guide->closeOverlay();
        // Both restorations happen after closeOverlay returns, so they are awaited together.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_window.currentLayout() == c.layout && m_window.currentPanel() == panel; }, 500));
        settle();
    }
}

} // namespace
