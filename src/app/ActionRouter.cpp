/*
 * Delivers a triggered action by name: the selector stored on the QAction is looked up in the
 * meta-objects of the chain's objects, and the first match is invoked. Enabling goes through the
 * same lookup, so an item's state and its delivery follow one rule. Nothing about a target is
 * cached; validation and delivery each ask the chain again, because focus may have moved in
 * between. Validation runs at three moments: before a prepared menu opens, on a matching key
 * press, and on request for all routed actions.
 */
#include "app/ActionRouter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>

namespace {

// Whether the object has selector(QObject*) (1), else selector() (2), or neither (0).
int handlerKind(const QObject* object, const QByteArray& selector)
{
    if (!object)
        return 0;
    const QMetaObject* meta = object->metaObject();
    // The lookup compares signature text, so "copy" is searched as "copy(QObject*)" and then
    // "copy()". It finds only methods known to moc (slots, signals, Q_INVOKABLE), inherited ones
    // included; a plain member function counts as no handler.
    if (meta->indexOfMethod(QByteArray(selector + "(QObject*)").constData()) >= 0)
        return 1;
    if (meta->indexOfMethod(QByteArray(selector + "()").constData()) >= 0)
        return 2;
    return 0;
}

} // namespace

ActionRouter::ActionRouter(Chain chain, QObject* parent)
    : QObject(parent)
    , m_chain(std::move(chain))
{
    // Shortcuts are matched after their key's ShortcutOverride, which the
    // application's filters see first: validating there decides whether the
    // shortcut may fire.
    if (qApp)
        qApp->installEventFilter(this);
}

ActionRouter::~ActionRouter()
{
    // The application object may already be gone when the router is destroyed, and then there is
    // no filter to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* ActionRouter::route(QAction* action, const char* selector, qint64 tag)
{
    action->setProperty("selector", QByteArray(selector));
    action->setProperty("tag", tag);
    m_actions.append(action);
    // With the router as context object, the connection ends with it, so a surviving action cannot
    // call into a destroyed router.
    connect(action, &QAction::triggered, this, [this, action] { perform(action); });
    return action;
}

void ActionRouter::validateBeforeShowing(QMenu* menu)
{
    // The menu's actions are read at each opening, so items added later are covered. Items without
    // a selector are passed over, since validate() would find no target for them and disable them.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            if (!selectorOf(action).isEmpty())
                validate(action);
        }
    });
}

QByteArray ActionRouter::selectorOf(const QObject* item)
{
    return item ? item->property("selector").toByteArray() : QByteArray();
}

qint64 ActionRouter::tagOf(const QObject* item)
{
    return item ? item->property("tag").toLongLong() : 0;
}

QObject* ActionRouter::targetForSelector(const QByteArray& selector) const
{
    if (selector.isEmpty() || !m_chain)
        return nullptr;
    for (QObject* object : m_chain()) {
        if (handlerKind(object, selector) != 0)
            return object;
    }
    return nullptr;
}

bool ActionRouter::validate(QAction* action) const
{
    QObject* target = targetForSelector(selectorOf(action));
    // Having a target is enough to be enabled; the answer of validateUserInterfaceItem, where it
    // exists, replaces this value.
    bool enabled = target != nullptr;
    if (target && target->metaObject()->indexOfMethod("validateUserInterfaceItem(QObject*)") >= 0) {
        QMetaObject::invokeMethod(target, "validateUserInterfaceItem", Qt::DirectConnection,
            Q_RETURN_ARG(bool, enabled), Q_ARG(QObject*, action));
    }
    action->setEnabled(enabled);
    return enabled;
}

void ActionRouter::validateAll() const
{
    // The list holds guarded pointers, which turn null when an action is deleted elsewhere; such
    // entries stay in the list and are skipped.
    for (const QPointer<QAction>& action : m_actions) {
        if (action)
            validate(action);
    }
}

bool ActionRouter::perform(QAction* action) const
{
    const QByteArray selector = selectorOf(action);
    QObject* target = targetForSelector(selector);
    if (!target)
        return false;
    // The kind is asked again because the two forms need different argument lists. The direct call
    // means the handler has finished on return, and the result tells whether the call was made,
    // not what the handler achieved.
    if (handlerKind(target, selector) == 2)
        return QMetaObject::invokeMethod(target, selector.constData(), Qt::DirectConnection);
    return QMetaObject::invokeMethod(
        target, selector.constData(), Qt::DirectConnection, Q_ARG(QObject*, action));
}

bool ActionRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QPointer<QAction>& action : m_actions) {
            if (!action)
                continue;
            for (const QKeySequence& shortcut : action->shortcuts()) {
                if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                    validate(action);
                    // Leaves only this action's shortcuts; the outer loop goes on, so other routed
                    // actions with the same key are validated too.
                    break;
                }
            }
        }
    }
    // The base class returns false, so the event travels on to its receiver; the filter only
    // updates enabled states.
    return QObject::eventFilter(watched, event);
}
