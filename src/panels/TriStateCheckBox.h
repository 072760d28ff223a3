#pragma once

#include <QCheckBox>

// A check box that shows a mixed state when told to (setTristate) but that a click
// always turns on or off: mixed and off go on, on goes off.
class TriStateCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TriStateCheckBox(QWidget* parent = nullptr);
    explicit TriStateCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
};
