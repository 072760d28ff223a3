#pragma once

#include "documents/ImageObject.h"
#include "panels/BatchRun.h"
#include "panels/SidePanel.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AppController;
class QWidget;
class SelectionProxy;
class UndoManager;

// What every side panel shares: the contract with the main window's panel driver
// (observe the model only while shown), the model access, and the two editing
// rules with their undo steps.
//
// A panel derives from this class, builds its view, and implements
// observeModel() (the observations it keeps while shown, added with observe()
// and followSelection()/followFocusPhoto(), so that disableKVO() removes
// exactly them) and refresh() (its controls brought up to date from the model).
// Shown, the driver calls sidePanelDidAppear: the panel observes, then
// refreshes; hidden, sidePanelDidDisappear: the observations go. Edits run in a
// BatchRun from startBatchRun() (the browser selection) or startFocusRun() (the
// focus photo); controls bound with PropertyBinding follow the same rules. Each
// panel's destructor calls disableKVO(), as this one does.
class SidePanelBase : public QObject, public SidePanel {
    Q_OBJECT

public:
    explicit SidePanelBase(QObject* parent = nullptr);
    ~SidePanelBase() override;

    QWidget* view() const override { return m_view; }
    void setView(QWidget* view) { m_view = view; }

    // setupKVO, then refresh.
    void sidePanelDidAppear(SidePanel* panel) override;
    // disableKVO.
    void sidePanelDidDisappear(SidePanel* panel) override;

    // True exactly while the panel's observations exist.
    bool kvoEnabled() const { return m_kvoEnabled; }
    // Adds the panel's observations (observeModel) without testing whether they
    // exist already: the driver pairs every appearance with one disappearance.
    void setupKVO();
    // Removes exactly the observations setupKVO added; nothing when there are none.
    void disableKVO();
    // The number of connections the panel holds for its observations.
    int observationCount() const { return int(m_observations.size()); }

    // The model: the given application controller, else the application delegate's.
    AppController* appController() const;
    void setAppController(AppController* controller) { m_appController = controller; }
    // The main window's undo stack; the given one first (tests), else null
    // without a main window.
    UndoManager* undoManager() const;
    void setUndoManager(UndoManager* undoManager) { m_undoManager = undoManager; }

    // A batch edit over a copy of the browser selection, taken now.
    std::unique_ptr<BatchRun> startBatchRun() const;
    // An edit of the focus photo; it has no photo when there is none.
    std::unique_ptr<BatchRun> startFocusRun() const;

protected:
    // A panel's top widget: the panels' width, the given height and their dark palette.
    static QWidget* createPanelView(const QString& objectName, int height);

    // The panel's observations; called by setupKVO.
    virtual void observeModel() = 0;
    // Brings the controls up to date from the model.
    virtual void refresh() { }

    // Keeps the connection until disableKVO.
    void observe(const QMetaObject::Connection& connection);
    template <typename Sender, typename Signal, typename Functor>
    void observe(
        const Sender* sender, Signal signal, Functor&& functor, Qt::ConnectionType type = Qt::AutoConnection)
    {
        observe(QObject::connect(sender, signal, this, std::forward<Functor>(functor), type));
    }
    // Makes the proxy follow the selection or the focus photo until disableKVO.
    void followSelection(SelectionProxy* proxy);
    void followFocusPhoto(SelectionProxy* proxy);

private:
    QPointer<QWidget> m_view;
    QPointer<AppController> m_appController;
    QPointer<UndoManager> m_undoManager;
    QList<QMetaObject::Connection> m_observations;
    QList<QPointer<SelectionProxy>> m_followingProxies;
    bool m_kvoEnabled = false;
};
