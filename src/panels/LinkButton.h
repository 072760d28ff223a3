#pragma once

#include <QPushButton>

// A borderless button whose title reads as a link: its own font in blue, with
// the pointing-hand cursor over it.
class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(QWidget* parent = nullptr);
    explicit LinkButton(const QString& title, QWidget* parent = nullptr);
};
