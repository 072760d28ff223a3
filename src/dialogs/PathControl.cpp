/*
 * Splits a path into its ancestors and builds a button for each, with separators between them. A
 * click, or a folder picked in the panel, only emits pathActivated; the shown path changes when
 * setPath is called, which rebuilds the row.
 */
#include "dialogs/PathControl.h"

#include "platform/appkit/FilePanelPresenter.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

PathControl::PathControl(int tag, QWidget* parent)
    : QWidget(parent)
    , m_tag(tag)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    // The component buttons get a layout of their own, so rebuild can append to it and they still
    // stay left of the stretch and the choose button.
    m_row = new QHBoxLayout;
    m_row->setSpacing(0);
    outer->addLayout(m_row);
    outer->addStretch(1);
    m_choose = new QToolButton(this);
    m_choose->setText(QStringLiteral("Choose\u2026"));
    outer->addWidget(m_choose);
    connect(m_choose, &QToolButton::clicked, this, &PathControl::chooseDirectory);
}

QStringList PathControl::componentPaths(const QString& path)
{
    if (path.isEmpty())
        return {};
    QStringList paths;
    QString current = QDir::cleanPath(path);
    while (true) {
        paths.prepend(current);
        const QString parent = QFileInfo(current).path();
        // An absolute path ends at the root, which is its own parent: "/a/b" gives "/", "/a",
        // "/a/b". A relative one ends where the parent is ".": "a/b" gives "a", "a/b".
        if (parent == current || parent.isEmpty() || parent == QStringLiteral("."))
            break;
        current = parent;
    }
    return paths;
}

void PathControl::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    rebuild();
}

void PathControl::rebuild()
{
    // Deleting a widget also takes it out of its layout, so only the two lists need clearing.
    for (QWidget* w : std::as_const(m_separators))
        delete w;
    for (QToolButton* b : std::as_const(m_components))
        delete b;
    m_separators.clear();
    m_components.clear();
    for (const QString& component : componentPaths(m_path)) {
        if (!m_components.isEmpty()) {
            auto* separator = new QLabel(QStringLiteral("\u203a"), this);
            m_row->addWidget(separator);
            m_separators << separator;
        }
        auto* button = new QToolButton(this);
        const QString name = QFileInfo(component).fileName();
        // The root has no file name, so its button shows the path itself.
        button->setText(name.isEmpty() ? component : name);
        button->setToolTip(component);
        button->setAutoRaise(true);
        button->setProperty("path", component);
        connect(button, &QToolButton::clicked, this, [this, component] { emit pathActivated(component); });
        m_row->addWidget(button);
        m_components << button;
    }
}

void PathControl::chooseDirectory()
{
    OpenPanelRequest request;
    request.title = m_panelMessage.isEmpty() ? QStringLiteral("Choose a folder") : m_panelMessage;
    request.message = m_panelMessage;
    request.prompt = QStringLiteral("Choose");
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    request.canCreateDirectories = m_canCreateDirectories;
    request.directory = m_path;
    const QStringList chosen = FilePanelPresenter::openPanel(request);
    // An empty answer from the panel emits nothing.
    if (!chosen.isEmpty())
        emit pathActivated(chosen.first());
}
