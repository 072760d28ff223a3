/*
 * One shared dialog shows the machine's core count and lets the user choose how many cores to use.
 * The choice goes to the user defaults as soon as it is made, and numberUsedProcessorCores reads
 * it back clamped to the machine. showPreferencesPanel attaches the dialog to the main window,
 * refreshes it through windowDidLoad and opens it.
 */
#include "app/PreferencesWindowController.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "platform/defaults/UserDefaults.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kKey = QStringLiteral("numberUsedProcessorCores");
// Zero means no override; any other value replaces the detected count.
quint64 g_processorCountForTesting = 0;

} // namespace

void PreferencesWindowController::setProcessorCountForTesting(quint64 count)
{
    g_processorCountForTesting = count;
}

quint64 PreferencesWindowController::processorCount()
{
    if (g_processorCountForTesting > 0)
        return g_processorCountForTesting;
    const int ideal = QThread::idealThreadCount();
    // The result is at least 1, which keeps the clamp range below valid and gives the list at
    // least one item.
    return ideal > 0 ? quint64(ideal) : 1;
}

quint64 PreferencesWindowController::numberUsedProcessorCores()
{
    const qint64 stored = UserDefaults::standard().integerValue(kKey);
    const auto count = qint64(processorCount());
    // With 8 cores a stored 16 gives 8, and 0 or a negative number gives 1. The comparison is
    // signed so that a negative value is not taken for a huge one.
    return quint64(std::clamp<qint64>(stored, 1, count));
}

PreferencesWindowController* PreferencesWindowController::sharedController()
{
    // The main window owns the dialog once it is its parent and deletes it with itself. The weak
    // pointer then turns null and the next call builds a new dialog.
    static QPointer<PreferencesWindowController> shared;
    if (!shared) {
        shared = new PreferencesWindowController;
        shared->windowDidLoad();
    }
    return shared;
}

PreferencesWindowController::PreferencesWindowController(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_tfNumberProcessorCores = new QLabel(this);
    m_pubNumberUsedProcessorCores = new QComboBox(this);
    form->addRow(QStringLiteral("Processor cores of this computer:"), m_tfNumberProcessorCores);
    form->addRow(QStringLiteral("Cores used for processing:"), m_pubNumberUsedProcessorCores);
    layout->addLayout(form);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, [this, close] { closeSheet(close); });
    // activated is sent for a user's choice only, so the setCurrentIndex call in windowDidLoad
    // never writes to the defaults.
    connect(m_pubNumberUsedProcessorCores, &QComboBox::activated, this, [this](int index) {
        UserDefaults::standard().setValue(kKey, m_pubNumberUsedProcessorCores->itemData(index).toString());
    });
}

void PreferencesWindowController::windowDidLoad()
{
    m_numberProcessorCores = processorCount();
    m_tfNumberProcessorCores->setText(QString::number(m_numberProcessorCores));
    // This function runs again at each showing, so the items are added only once while the
    // selection is refreshed every time.
    if (m_pubNumberUsedProcessorCores->count() == 0) {
        for (quint64 i = 1; i <= m_numberProcessorCores; ++i)
            m_pubNumberUsedProcessorCores->addItem(QString::number(i), QString::number(i));
    }
    // A stored value beyond the machine shows as its clamped item, unwritten.
    const int index = m_pubNumberUsedProcessorCores->findData(QString::number(numberUsedProcessorCores()));
    m_pubNumberUsedProcessorCores->setCurrentIndex(index);
}

void PreferencesWindowController::showPreferencesPanel()
{
    PreferencesWindowController* controller = sharedController();
    AppDelegate* delegate = AppDelegate::shared();
    AppController* app = delegate ? delegate->appController() : nullptr;
    MainWindowController* mwc = app ? app->mainWindowController() : nullptr;
    // The Dialog flag must be passed along: setParent without flags would turn the dialog into a
    // widget embedded in the window.
    if (mwc && controller->parentWidget() != mwc->window())
        controller->setParent(mwc->window(), Qt::Dialog);
    controller->windowDidLoad();
    controller->setWindowModality(Qt::WindowModal);
    controller->open();
}

void PreferencesWindowController::closeSheet(QObject* sender)
{
    Q_UNUSED(sender);
    // This hides the dialog without deleting it, so the same instance can be opened again.
    done(0);
}
