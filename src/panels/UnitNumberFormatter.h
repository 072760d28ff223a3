#pragma once

#include <QString>
#include <QValidator>
#include <QVariant>

// A decimal number with a unit for a line edit: shown as "0.004 sec", typed with
// or without the unit. Numbers are written and read in the C locale with at most
// five fraction digits; an absent value shows as the empty string. As a validator
// it accepts exactly the texts it can read, so an edit finishes only on a number.
class UnitNumberFormatter : public QValidator {
    Q_OBJECT

public:
    // unit: the suffix shown and recognised ("sec", "mm"); shortUnit: a one-letter
    // suffix also recognised (NUL for none).
    UnitNumberFormatter(const QString& unit, QChar shortUnit, QObject* parent = nullptr);

    QString unit() const { return m_unit; }

    // The plain decimal string of a number (no unit), "" for an absent value.
    static QString decimalString(const QVariant& value);
    // The decimal string with " unit" appended for a number; an absent value gives
    // "", and any other value (a marker text) is returned as the decimal formatter
    // shows it, without the unit.
    QString stringForValue(const QVariant& value) const;
    // Reads a typed text: trailing blanks, the unit (any case) and the blanks before
    // it are cut unless that would cut everything, then the rest is read as a
    // decimal number. The empty text is an absent value (invalid QVariant). On a
    // failure answers false with a description in *error.
    bool valueForString(const QString& text, QVariant* value, QString* error = nullptr) const;

    State validate(QString& input, int& pos) const override;

private:
    int suffixLength(const QString& text) const;

    QString m_unit;
    QChar m_shortUnit;
};

// Durations such as an exposure time: "0.004 sec"; "s" and "sec" are read.
class SecondsNumberFormatter : public UnitNumberFormatter {
    Q_OBJECT

public:
    explicit SecondsNumberFormatter(QObject* parent = nullptr);
};

// Lengths such as a focal length: "35 mm"; only "mm" is read.
class MmNumberFormatter : public UnitNumberFormatter {
    Q_OBJECT

public:
    explicit MmNumberFormatter(QObject* parent = nullptr);
};
