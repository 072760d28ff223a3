/*
 * Ties a panel's observation of the model to the time it is shown. Appearing calls observeModel()
 * and then refresh(); disappearing undoes what was registered through observe(), followSelection()
 * and followFocusPhoto(). The remaining methods find the controller and undo manager, start batch
 * runs with them and build the panel's dark view.
 */
#include "panels/SidePanelBase.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/SelectionProxy.h"

#include <QPalette>
#include <QWidget>

SidePanelBase::SidePanelBase(QObject* parent)
    : QObject(parent)
{
}

SidePanelBase::~SidePanelBase()
{
    // Covers a panel destroyed while still shown; after a normal disappearance the call does
    // nothing.
    disableKVO();
}

void SidePanelBase::sidePanelDidAppear(SidePanel*)
{
    // Observing starts before the refresh, so a change made during it is not missed.
    setupKVO();
    refresh();
}

void SidePanelBase::sidePanelDidDisappear(SidePanel*)
{
    disableKVO();
}

void SidePanelBase::setupKVO()
{
    observeModel();
    // disableKVO() returns early until this is set, so connections registered outside a shown
    // period are not dropped at once.
    m_kvoEnabled = true;
}

void SidePanelBase::disableKVO()
{
    if (!m_kvoEnabled)
        return;
    for (const QMetaObject::Connection& c : m_observations)
        QObject::disconnect(c);
    m_observations.clear();
    // A proxy may have been destroyed before its panel was hidden, which leaves a null pointer
    // here.
    for (const QPointer<SelectionProxy>& proxy : m_followingProxies) {
        if (proxy)
            proxy->stopFollowing();
    }
    m_followingProxies.clear();
    m_kvoEnabled = false;
}

void SidePanelBase::observe(const QMetaObject::Connection& connection)
{
    // A failed connect() gives a connection that tests false and is not kept.
    if (connection)
        m_observations.append(connection);
}

void SidePanelBase::followSelection(SelectionProxy* proxy)
{
    if (!proxy)
        return;
    // The proxy takes the current selection at once, before the next change.
    proxy->followSelection(appController());
    m_followingProxies.append(proxy);
}

void SidePanelBase::followFocusPhoto(SelectionProxy* proxy)
{
    if (!proxy)
        return;
    proxy->followFocusPhoto(appController());
    m_followingProxies.append(proxy);
}

AppController* SidePanelBase::appController() const
{
    // A controller set on the panel wins over the shared one. The result can be null, so callers
    // test it.
    if (m_appController)
        return m_appController;
    AppDelegate* delegate = AppDelegate::shared();
    return delegate ? delegate->appController() : nullptr;
}

UndoManager* SidePanelBase::undoManager() const
{
    if (m_undoManager)
        return m_undoManager;
    AppController* app = appController();
    MainWindowController* window = app ? app->mainWindowController() : nullptr;
    return window ? window->undoManager() : nullptr;
}

std::unique_ptr<BatchRun> SidePanelBase::startBatchRun() const
{
    // Without a controller the run covers no photos, so callers get a run object either way.
    AppController* app = appController();
    return std::make_unique<BatchRun>(app ? app->activeImagesForBatchAdjustment() : QList<ImageObjectPtr> {},
        undoManager(), BatchRun::Rule::Batch);
}

std::unique_ptr<BatchRun> SidePanelBase::startFocusRun() const
{
    AppController* app = appController();
    const ImageObjectPtr focus = app ? app->focusImage() : nullptr;
    return std::make_unique<BatchRun>(focus ? QList<ImageObjectPtr> { focus } : QList<ImageObjectPtr> {},
        undoManager(), BatchRun::Rule::Focus);
}

QWidget* SidePanelBase::createPanelView(const QString& objectName, int height)
{
    // The view has no parent, so the caller must take ownership of it.
    auto* view = new QWidget;
    view->setObjectName(objectName);
    view->resize(PlaceholderSidePanel::kPanelWidth, height);
    // Without this a child widget would not paint the Window colour set below.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(58, 58, 58));
    palette.setColor(QPalette::Base, QColor(50, 50, 50));
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    view->setPalette(palette);
    return view;
}
