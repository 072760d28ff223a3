#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

// Shows a directory as a row of flat buttons, one per path component, and a
// "Choose…" button that asks for another directory through the file panel
// presenter. A click on a component or a choice is announced through
// pathActivated; the owner decides what the control then shows.
class PathControl : public QWidget {
    Q_OBJECT

public:
    explicit PathControl(int tag, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    // The directory shown; empty shows none.
    QString path() const { return m_path; }
    void setPath(const QString& path);

    // Whether the directory panel may create directories.
    bool canCreateDirectories() const { return m_canCreateDirectories; }
    void setCanCreateDirectories(bool can) { m_canCreateDirectories = can; }
    QString panelMessage() const { return m_panelMessage; }
    void setPanelMessage(const QString& message) { m_panelMessage = message; }

    // The component buttons, root first; each carries the path up to it.
    QList<QToolButton*> componentButtons() const { return m_components; }
    QToolButton* chooseButton() const { return m_choose; }
    // The path each component button stands for.
    static QStringList componentPaths(const QString& path);

    // Asks for a directory as the "Choose…" button does.
    void chooseDirectory();

signals:
    void pathActivated(const QString& path);

private:
    void rebuild();

    int m_tag;
    QString m_path;
    bool m_canCreateDirectories = true;
    QString m_panelMessage;
    QHBoxLayout* m_row = nullptr;
    QList<QToolButton*> m_components;
    QList<QWidget*> m_separators;
    QToolButton* m_choose = nullptr;
};
