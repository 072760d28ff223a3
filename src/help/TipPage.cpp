#include "help/TipPage.h"

#include "platform/defaults/UserDefaults.h"

#include <QDateTime>
#include <QPointer>

namespace {

QPointer<TipPage> g_openPage;
quint64 g_tipPagesShownInSession = 0;
double g_lastTipPageCloseTime = 0.0; // 0 until the first close

double secondsNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

TipPage* TipPage::showPage(qint32 page, bool forced, double minDelay)
{
    const qint64 tipPagesToHide = UserDefaults::standard().integerValue(QStringLiteral("tipPagesToHide"));
    const bool delaySatisfied
        = g_lastTipPageCloseTime == 0.0 || minDelay <= secondsNow() - g_lastTipPageCloseTime;
    const quint64 bit = quint64(quint32(page));
    if (!forced && ((quint64(tipPagesToHide) & bit) || (g_tipPagesShownInSession & bit) || !delaySatisfied))
        return nullptr;

    if (g_openPage) {
        if (!forced)
            return nullptr;
        g_openPage->closeOverlay();
    }
    auto* opened = new TipPage;
    opened->setPage(page);
    g_openPage = opened;
    g_tipPagesShownInSession |= bit;
    return opened;
}

TipPage* TipPage::openPage()
{
    return g_openPage.data();
}

quint64 TipPage::pagesShownInSession()
{
    return g_tipPagesShownInSession;
}

void TipPage::resetSession()
{
    if (g_openPage)
        g_openPage->closeOverlay();
    g_tipPagesShownInSession = 0;
    g_lastTipPageCloseTime = 0.0;
}

void TipPage::closeOverlay()
{
    g_lastTipPageCloseTime = secondsNow();
    // A second close must not unregister a page opened meanwhile.
    if (g_openPage == this) {
        g_openPage = nullptr;
        deleteLater();
    }
}
