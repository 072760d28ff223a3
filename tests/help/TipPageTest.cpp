#include "help/TipPage.h"

#include "platform/defaults/UserDefaults.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TipPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        UserDefaults::standard().setValue("tipPagesToHide", 0);
        TipPage::resetSession();
    }
    void TearDown() override { TipPage::resetSession(); }

    QTemporaryDir m_dir;
};

TEST_F(TipPageTest, EachPageOpensOncePerRunAndNotOverAnother)
{
    // Nothing has closed yet, so even a long delay holds nothing back.
    TipPage* customize = TipPage::showPage(TipPageCustomize, false, 1e9);
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->page(), TipPageCustomize);
    EXPECT_EQ(TipPage::openPage(), customize);

    // The batch processor's second request finds the first page open.
    EXPECT_EQ(TipPage::showPage(TipPageCopySettings, false, 120), nullptr);
    EXPECT_EQ(TipPage::pagesShownInSession(), quint64(TipPageCustomize));

    customize->closeOverlay();
    EXPECT_EQ(TipPage::openPage(), nullptr);
    EXPECT_EQ(TipPage::showPage(TipPageCustomize, false, 0), nullptr); // shown this run
    EXPECT_EQ(TipPage::showPage(TipPageCopySettings, false, 1e9), nullptr); // too soon after the close
    TipPage* copy = TipPage::showPage(TipPageCopySettings, false, 0);
    ASSERT_NE(copy, nullptr);
    copy->closeOverlay();

    // A new run shows the page again.
    TipPage::resetSession();
    EXPECT_NE(TipPage::showPage(TipPageCustomize, false, 1e9), nullptr);
}

TEST_F(TipPageTest, HiddenPagesOpenOnlyWhenForced)
{
    UserDefaults::standard().setValue("tipPagesToHide", TipPagePresets | TipPageEffects);
    EXPECT_EQ(TipPage::showPage(TipPageEffects, false, 0), nullptr);
    QPointer<TipPage> open = TipPage::showPage(TipPageAdjustments, false, 0);
    ASSERT_NE(open, nullptr);

    // Forced: ignores the hidden bit and the open page, which it replaces.
    TipPage* forced = TipPage::showPage(TipPageEffects, true, 1e9);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(TipPage::openPage(), forced);
    EXPECT_EQ(TipPage::pagesShownInSession(), quint64(TipPageAdjustments | TipPageEffects));

    // A second close of the replaced page leaves the new one open.
    ASSERT_FALSE(open.isNull());
    open->closeOverlay();
    EXPECT_EQ(TipPage::openPage(), forced);
    forced->closeOverlay();
    EXPECT_EQ(TipPage::openPage(), nullptr);
}

} // namespace
