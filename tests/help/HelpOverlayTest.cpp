/*
 * Drives help overlays and tip pages in a real window: opening, replacing, closing, keys, clicks,
 * drawing and the side effects on panels and defaults. Drawing helpers are tested on an overlay
 * that is never shown, painting into an image whose pixels are then read. Closing has two stages
 * that the tests keep apart: the overlay is unregistered at once, while the widget fades and is
 * deleted later. Results that depend on a paint or a timer are waited for, not read straight after
 * the call.
 */
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "help/HelpOverlayView.h"
#include "help/OverlayWindowFixture.h"
#include "help/TipPage.h"
#include "panels/SidePanel.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using MW = MainWindowController;

// An overlay that draws nothing of its own but answers the arrow keys, as
// the guide does.
class PlainOverlay : public HelpOverlayView {
public:
    PlainOverlay() = default;

protected:
    // Only the right arrow counts as handled, so the key test can tell a handled key from one that
    // ends in a beep.
    void keyDown(QKeyEvent* event) override { m_eventHasBeenHandled = event->key() == Qt::Key_Right; }
};

using HelpOverlayTest = OverlayWindowTest;

TEST_F(HelpOverlayTest, OneOverlayOpensReplacesAndIsRemovedASecondAfterItsClose)
{
    // A QPointer turns null when the widget is deleted, which lets the test watch the end of the
    // fade without touching a dead object.
    QPointer<PlainOverlay> first = HelpOverlayView::showOverlayReplacingIfOpen<PlainOverlay>(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), m_window.window());
    EXPECT_EQ(first->geometry(), m_window.window()->rect());
    EXPECT_TRUE(first->hasFocus());
    // Without permission to replace, a second request yields null and leaves the open overlay
    // alone.
    EXPECT_EQ(HelpOverlayView::showOverlayReplacingIfOpen<PlainOverlay>(false), nullptr);
    EXPECT_EQ(HelpOverlayView::currentHelpOverlay(), first);

    QPointer<PlainOverlay> second = HelpOverlayView::showOverlayReplacingIfOpen<PlainOverlay>(true);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isClosing());
    EXPECT_EQ(HelpOverlayView::currentHelpOverlay(), second);
    // A second close of the replaced one leaves the newer one registered.
    first->closeOverlay();
    EXPECT_EQ(HelpOverlayView::currentHelpOverlay(), second);

    QTest::qWait(700);
    EXPECT_FALSE(first.isNull()); // still fading out
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 1000));
    EXPECT_FALSE(second.isNull());
    second->closeOverlay();
    // Closing unregisters the overlay immediately, before its fade has ended.
    EXPECT_FALSE(HelpOverlayView::isShown());
}

TEST_F(HelpOverlayTest, KeysAndClicks)
{
    PlainOverlay* overlay = HelpOverlayView::showOverlayReplacingIfOpen<PlainOverlay>(false);
    ASSERT_NE(overlay, nullptr);
    key(overlay, Qt::Key_A, QStringLiteral("a"));
    key(overlay, Qt::Key_Dead_Acute, QString()); // no characters: a key like any other
    key(overlay, Qt::Key_Right, QString()); // handled by the subclass on key down
    // One beep each for the letter and the dead key, none for the arrow. Escape must not add a
    // third.
    EXPECT_EQ(m_beeps, 2);
    EXPECT_FALSE(overlay->isClosing());
    key(overlay, Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(m_beeps, 2);
    EXPECT_TRUE(overlay->isClosing());
    EXPECT_FALSE(HelpOverlayView::isShown());
    // A fading overlay lets clicks through.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The closed overlay is deleted during this wait, so the pointer must be assigned anew before
    // it is used again.
    settle();
    overlay = HelpOverlayView::showOverlayReplacingIfOpen<PlainOverlay>(false);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(overlay->isClosing());
}

TEST_F(HelpOverlayTest, VeilDarkensButForTheHolesWhoseOverlapStaysVeiled)
{
    PlainOverlay overlay;
    overlay.resize(100, 100);
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(QColor(200, 100, 50));
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        // The holes overlap from 30 to 50 on both axes. A point covered twice counts as outside
        // the holes, so (40, 40) stays dark while (15, 20) and (65, 65), each in one hole, stay
        // clear.
        overlay.drawDarkOverlayHighlightingRects(painter, { QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40) });
    }
    const auto near = [](QRgb pixel, QColor expected) {
        return std::abs(qRed(pixel) - expected.red()) <= 1 && std::abs(qGreen(pixel) - expected.green()) <= 1
            && std::abs(qBlue(pixel) - expected.blue()) <= 1;
    };
    // Each channel keeps 30 %: 200 becomes 60, 100 becomes 30 and 50 becomes 15. The comparison
    // allows one step of rounding.
    const QColor veiled(60, 30, 15); // 70 % darker
    EXPECT_TRUE(near(image.pixel(90, 5), veiled));
    EXPECT_TRUE(near(image.pixel(15, 20), QColor(200, 100, 50)));
    EXPECT_TRUE(near(image.pixel(65, 65), QColor(200, 100, 50)));
    EXPECT_TRUE(near(image.pixel(40, 40), veiled)); // the overlap
}

TEST_F(HelpOverlayTest, TextRectanglesGrowAroundTheTextAndCentre)
{
    PlainOverlay overlay;
    QImage image(400, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    // An empty rectangle grows to the text plus the margin of 15 on both sides, hence 30 + w; its
    // top-left corner does not move.
    const QRectF grown = overlay.drawText(painter, QStringLiteral("Hello"), QRectF(20, 30, 0, 0), 15, false);
    const double w = QFontMetricsF(overlay.textFont()).horizontalAdvance(QStringLiteral("Hello"));
    EXPECT_EQ(grown.topLeft(), QPointF(20, 30));
    EXPECT_NEAR(grown.width(), 30 + w, 1.0);
    EXPECT_GT(grown.height(), 10);
    // With a margin of -1 the given rectangle is kept as it is.
    const QRectF kept = overlay.drawText(painter, QStringLiteral("Hello"), QRectF(0, 0, 300, 40), -1, true);
    EXPECT_EQ(kept, QRectF(0, 0, 300, 40));
    EXPECT_EQ(painter.pen().color(), overlay.textColor()); // the outline's grey stays for the lines after
}

TEST_F(HelpOverlayTest, CaptionsSitBelowOrAboveTheirRectangleWithALineToIt)
{
    PlainOverlay overlay;
    const QRectF target(20, 200, 400, 50); // centre column 220, right of the short caption
    const QString caption = QStringLiteral("Caption");
    const double h = QFontMetricsF(overlay.textFont())
                         .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, caption)
                         .height();
    struct Case {
        qint64 distance;
        double captionTop;
        double lineFrom, lineTo;
    };
    // A distance of 40 puts the caption 40 below the lower edge, at 290, with a line from 250 to
    // 280 that stops 10 short of it. Distance 0 puts the caption on top of the rectangle, ending
    // at 200, and the line runs from 200 down to 210.
    for (const Case& c : { Case { 40, 250 + 40, 250, 250 + 40 - 10 }, Case { 0, 200 - h, 200, 200 + 10 } }) {
        SCOPED_TRACE(c.distance);
        QImage image(500, 500, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(QPen(Qt::white, 1));
            overlay.drawRect(painter, target, caption, c.distance);
        }
        // The caption's ink: left of the line's column.
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            // The scan stops short of the line's column at 220, so only caption ink sets the first
            // and last row.
            for (int x = 0; x < 200; ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        ASSERT_GE(first, 0);
        // One row of slack at either end allows for smoothed glyph edges.
        EXPECT_GE(first, c.captionTop - 1);
        EXPECT_LE(last, c.captionTop + h + 1);
        // The line runs down the rectangle's centre between its ends, and no further.
        EXPECT_GT(qAlpha(image.pixel(220, int((c.lineFrom + c.lineTo) / 2))), 0);
        // For the first case this looks at rows 265, 283 and 247: inside the line, then three rows
        // past each end.
        EXPECT_EQ(qAlpha(image.pixel(220, int(std::max(c.lineFrom, c.lineTo)) + 3)), 0);
        EXPECT_EQ(qAlpha(image.pixel(220, int(std::min(c.lineFrom, c.lineTo)) - 3)), 0);
    }
}

TEST_F(HelpOverlayTest, TipPageGeometryIn1200By800)
{
    TipPage* page = TipPage::showPage(TipPageCopySettings, true, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->size(), QSize(1200, 800));
    struct Case {
        qint32 page;
        double x;
        QRectF box;
        QRectF later;
        QRectF dont;
    };
    // A negative x centres the box: (1200 - 550) / 2 = 325; 100 is used as given. Height is
    // centred in every case, as in (800 - 470) / 2 = 165. The buttons start 130 and 350 from the
    // box's left edge and 50 above its bottom, so 165 + 470 - 50 = 585.
    for (const Case& c : {
             Case {
                 TipPageCustomize, -1, { 325, 165, 550, 470 }, { 455, 585, 180, 30 }, { 675, 585, 180, 30 } },
             Case { TipPageEffectsManual, 100, { 100, 255, 550, 290 }, { 230, 495, 180, 30 },
                 { 450, 495, 180, 30 } },
             Case { 4096, -20, { 325, 200, 550, 400 }, { 455, 550, 180, 30 }, { 675, 550, 180, 30 } },
         }) {
        SCOPED_TRACE(c.page);
        page->setPage(c.page);
        page->computeGeometryWithMessageBoxX(c.x);
        EXPECT_EQ(page->messageBoxRect(), c.box);
        EXPECT_EQ(page->remindLaterButtonRect(), c.later);
        EXPECT_EQ(page->dontRemindButtonRect(), c.dont);
        EXPECT_EQ(page->lightBulbRect(), QRectF(c.box.x() + 30, c.box.y() + 20, 75, 112));
    }
}

TEST_F(HelpOverlayTest, TipButtonsHideOrRemindAndEveryClickCloses)
{
    const QString key = QStringLiteral("tipPagesToHide");
    struct Case {
        const char* name;
        qint64 before;
        bool dont;
        bool later;
        qint64 after;
    };
    // The default is a bit mask of pages. Declining sets the page's bit, asking for a later
    // reminder clears it and leaves the others, and a click elsewhere changes nothing.
    for (const Case& c : { Case { "don't", 0, true, false, TipPageCustomize },
             Case { "later", TipPageCustomize | TipPagePresets, false, true, TipPagePresets },
             Case { "outside", TipPagePresets, false, false, TipPagePresets } }) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setValue(key, c.before);
        // The page is forced, so it opens even in the second case, where its own bit is already
        // set.
        TipPage* page = TipPage::showPage(TipPageCustomize, true, 0);
        ASSERT_NE(page, nullptr);
        // The first paint of the fade-in places the buttons.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->remindLaterButtonRect().isEmpty(); }, 1500));
        const QRectF r = c.dont ? page->dontRemindButtonRect()
            : c.later           ? page->remindLaterButtonRect()
                                : QRectF(5, 5, 2, 2);
        QTest::mouseClick(page, Qt::LeftButton, {}, r.center().toPoint());
        EXPECT_TRUE(page->isClosing());
        EXPECT_EQ(UserDefaults::standard().integerValue(key), c.after);
    }
}

TEST_F(HelpOverlayTest, SidePanelPageOpensItsPanelAfterThePaintAndTheCloseRestoresIt)
{
    ASSERT_EQ(m_window.currentPanel(), nullptr);
    TipPage* page = TipPage::showPage(TipPageFastPreview, false, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_window.currentPanel(), nullptr); // asked for after a paint, not during it
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.currentPanel() != nullptr; }, 500));
    EXPECT_EQ(m_window.currentPanel(), m_window.panelAdjustmentsController());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->messageBoxRect().isEmpty(); }, 1500));
    // The message box has to end left of the opened panel, so it is read only after a paint has
    // placed it.
    EXPECT_LT(page->messageBoxRect().right(), m_window.panelAdjustmentsController()->view()->x());

    page->closeOverlay();
    // The panel is closed by a later event, not inside closeOverlay, so it must still be open
    // here.
    EXPECT_NE(m_window.currentPanel(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.currentPanel() == nullptr; }, 200));
}

TEST_F(HelpOverlayTest, TipDelayRunsOnTheMonotonicClock)
{
    TipPage* page = TipPage::showPage(TipPageCustomize, false, 10);
    ASSERT_NE(page, nullptr);
    page->closeOverlay();
    settle();
    // The delay is measured on the fixture's clock, so the real wait above adds nothing to it. At
    // 119 the page is refused, and the refusal does not restart the count: one more unit lets it
    // open.
    m_now += 119;
    EXPECT_EQ(TipPage::showPage(TipPageCopySettings, false, 120), nullptr);
    m_now += 1;
    EXPECT_NE(TipPage::showPage(TipPageCopySettings, false, 120), nullptr);
}

} // namespace
