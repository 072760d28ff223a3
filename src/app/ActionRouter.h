#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;

// Sends the main window's menu items and buttons to whoever handles them.
// Each routed QAction carries the dynamic properties "selector" (the name of
// the action) and "tag" (its payload). When it is triggered, the action goes
// to the first object of the chain (the focus widget and its parents, the
// open side panel, the main window controller, the application controller,
// the application delegate) that has an invokable method selector(QObject*),
// called with the action as sender, or else selector(). The same rule enables each item
// before its menu opens and before its shortcut fires: without a handler the
// item is disabled; a handler with an invokable
// bool validateUserInterfaceItem(QObject*) decides, any other handler enables it.
// GUI thread only.
class ActionRouter : public QObject {
    Q_OBJECT

public:
    // The chain, asked afresh for every action, first object first.
    using Chain = std::function<QList<QObject*>()>;
    explicit ActionRouter(Chain chain, QObject* parent = nullptr);
    ~ActionRouter() override;

    // Makes the action a routed one with the selector and tag.
    QAction* route(QAction* action, const char* selector, qint64 tag = 0);
    // Validates the menu's routed items each time before it opens.
    void validateBeforeShowing(QMenu* menu);

    // The first object of the chain that handles the selector, or null.
    QObject* targetForSelector(const QByteArray& selector) const;
    // Enables or disables the action by the rule above; returns the state.
    bool validate(QAction* action) const;
    void validateAll() const;
    // Sends the action to its target; false when nobody handles it.
    bool perform(QAction* action) const;

    static QByteArray selectorOf(const QObject* item);
    static qint64 tagOf(const QObject* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Chain m_chain;
    QList<QPointer<QAction>> m_actions;
};
