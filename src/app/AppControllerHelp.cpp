// The application controller's help, support and web actions.
#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/EULA.h"
#include "app/PreferencesWindowController.h"
#include "app/SupportRequest.h"
#include "help/QuickStartWizard.h"
#include "help/TipPage.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/foundation/AppIdentity.h"

#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>

namespace {

const QString kSocialPage = QStringLiteral("https://www.facebook.example/glimmora");

// Both windows are shared by the whole process. QPointer turns null when a window is deleted,
// which is how the methods below know to build a new one.
QPointer<QTextBrowser> g_userGuide;
QPointer<EULA> g_eula;

// The source is a static inside a function, so it is built on first use whatever the order of
// static initialisation. An empty one means that the real system is asked.
std::function<std::optional<QString>()>& osTextSource()
{
    static std::function<std::optional<QString>()> source;
    return source;
}

} // namespace

std::optional<QString> AppController::supportOsText()
{
    // A source that is set has the last word, even when it returns nothing; osVersion is not
    // consulted then.
    if (osTextSource())
        return osTextSource()();
    const QString os = osVersion();
    // "Linux" alone: the system did not name its distribution.
    return os == QLatin1String("Linux") ? std::nullopt : std::optional<QString>(os);
}

void AppController::setSupportOsTextSource(std::function<std::optional<QString>()> source)
{
    // Passing an empty function brings back the answer from osVersion.
    osTextSource() = std::move(source);
}

QWidget* AppController::userGuideWindow() const
{
    return g_userGuide.data();
}

QWidget* AppController::eulaWindow() const
{
    return g_eula.data();
}

void AppController::showUserGuide(QObject* sender)
{
    Q_UNUSED(sender);
    // The guide is opened before any window is made, so an unreadable file neither shows an empty
    // window nor changes one that is already open.
    QFile file(m_userGuideResource);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (!g_userGuide) {
        g_userGuide = new QTextBrowser;
        // Closing deletes the window and so clears g_userGuide; the next call then creates a new
        // one.
        g_userGuide->setAttribute(Qt::WA_DeleteOnClose);
        g_userGuide->setWindowTitle(QStringLiteral("%1 User Guide").arg(applicationName(true, false)));
        g_userGuide->resize(720, 640);
    }
    // The text is set on each call, also for an open window, which is reused and brought to the
    // front.
    g_userGuide->setHtml(QString::fromUtf8(file.readAll()));
    g_userGuide->show();
    g_userGuide->raise();
    g_userGuide->activateWindow();
}

void AppController::showTip(QObject* sender)
{
    if (!sender)
        return;
    // The tag of the menu item is the page number, so the tags must agree with the numbering of
    // TipPage.
    TipPage::showPage(qint32(ActionRouter::tagOf(sender)), true, 0.0);
}

void AppController::showQuickStartGuide(QObject* sender)
{
    Q_UNUSED(sender);
    QuickStartWizard::showWizardForced(true);
}

void AppController::openWebpage(QObject* sender)
{
    Q_UNUSED(sender);
    UrlOpener::open(QUrl(QStringLiteral("https://") + AppIdentity::infoValue(QStringLiteral("AppWebPage"))));
}

void AppController::openSupportOrFeedbackOnline(QObject* sender)
{
    // Only a sender with tag 0 asks for support; another tag, or no sender at all, asks for the
    // feedback page.
    const bool support = sender && ActionRouter::tagOf(sender) == 0;
    UrlOpener::open(SupportRequest::pageUrl(AppIdentity::infoValue(QStringLiteral("AppWebPage")), support,
        AppIdentity::infoValue(QStringLiteral("CFBundleVersion")),
        AppIdentity::infoValue(QStringLiteral("ORXBuildID")), supportOsText()));
}

void AppController::emailSupport(QObject* sender)
{
    Q_UNUSED(sender);
    UrlOpener::open(SupportRequest::mailUrl(AppIdentity::infoValue(QStringLiteral("AppSupportEmail")),
        applicationName(true, false), AppIdentity::infoValue(QStringLiteral("CFBundleVersion")),
        AppIdentity::infoValue(QStringLiteral("ORXBuildID")), supportOsText()));
}

void AppController::openFacebookPage(QObject* sender)
{
    Q_UNUSED(sender);
    UrlOpener::open(QUrl(kSocialPage));
}

void AppController::showPreferencesPanel(QObject* sender)
{
    Q_UNUSED(sender);
    PreferencesWindowController::showPreferencesPanel();
}

void AppController::showEULA(QObject* sender)
{
    // The window is a child of the main window if there is one. If it is deleted along with its
    // parent, the guarded pointer is null and a new one is made.
    if (!g_eula) {
        MainWindowController* mwc = mainWindowController();
        g_eula = new EULA(mwc ? mwc->window() : nullptr);
    }
    // With a sender the window opens beside the others and the call returns at once. Without one,
    // the modal run below holds the caller until the window is closed.
    if (sender) {
        if (!g_eula->isVisible())
            g_eula->show();
        g_eula->raise();
        g_eula->activateWindow();
        return;
    }
    // Closing the window ends the modal run.
    g_eula->exec();
}
