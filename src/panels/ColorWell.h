#pragma once

#include <QColor>
#include <QPushButton>
#include <functional>

// A button showing a colour; a click asks the picker for a new one (the colour
// dialog unless tests set another) and announces a picked colour.
class ColorWell : public QPushButton {
    Q_OBJECT

public:
    // Answers the chosen colour, or an invalid one when the user cancelled.
    using Picker = std::function<QColor(const QColor& current, QWidget* parent)>;

    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void setPicker(Picker picker) { m_picker = std::move(picker); }

signals:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick();

    QColor m_color = Qt::black;
    Picker m_picker;
};
