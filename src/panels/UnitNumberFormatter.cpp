/*
 * Converts between numbers and the text of a line edit that carries a unit. Writing trims the
 * digits in decimalString and adds the unit in stringForValue; reading cuts the suffix that
 * suffixLength measures and parses the rest in valueForString. validate runs that same reader, so
 * typed text and readable text cannot drift apart. The subclasses only supply their units.
 */
#include "panels/UnitNumberFormatter.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr int kMaxFractionDigits = 5;

} // namespace

UnitNumberFormatter::UnitNumberFormatter(const QString& unit, QChar shortUnit, QObject* parent)
    : QValidator(parent)
    , m_unit(unit)
    , m_shortUnit(shortUnit)
{
}

QString UnitNumberFormatter::decimalString(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return value.toString();
    QString text = QLocale::c().toString(number, 'f', kMaxFractionDigits);
    // Zeros may go only after a decimal point: 0.00400 becomes 0.004 and 35.00000 becomes 35.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative number such as -0.000001 rounds to -0.00000, which the trimming leaves as
    // -0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString UnitNumberFormatter::stringForValue(const QVariant& value) const
{
    const QString text = decimalString(value);
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::QString)
        return text;
    return QStringLiteral("%1 %2").arg(text, m_unit);
}

// Counts the characters to cut from the end. For "0.5 sec " with the unit "sec", end is 7, start
// moves back to 3 and the result is 5.
int UnitNumberFormatter::suffixLength(const QString& text) const
{
    int end = int(text.size());
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    int unitLength = 0;
    if (end > 0 && !m_shortUnit.isNull() && text.at(end - 1).toLower() == m_shortUnit.toLower())
        unitLength = 1;
    else if (end >= m_unit.size()
        && QStringView(text).mid(end - m_unit.size(), m_unit.size()).compare(m_unit, Qt::CaseInsensitive)
            == 0)
        unitLength = int(m_unit.size());
    if (unitLength == 0)
        return int(text.size()) - end;
    int start = end - unitLength;
    while (start > 0 && text.at(start - 1) == QLatin1Char(' '))
        --start;
    return int(text.size()) - start;
}

bool UnitNumberFormatter::valueForString(const QString& text, QVariant* value, QString* error) const
{
    QString number = text;
    const int cut = suffixLength(text);
    // A text that is nothing but a unit stays whole, so "sec" fails as a number instead of passing
    // as an absent value.
    if (cut > 0 && cut < text.size())
        number.chop(cut);
    // The decimal reader: blanks around the number are allowed, nothing else.
    const QString trimmed = [&number] {
        qsizetype from = 0;
        qsizetype to = number.size();
        while (from < to && number.at(from) == QLatin1Char(' '))
            ++from;
        while (to > from && number.at(to - 1) == QLatin1Char(' '))
            --to;
        return number.mid(from, to - from);
    }();
    if (trimmed.isEmpty()) {
        if (value)
            *value = QVariant();
        return true;
    }
    bool ok = false;
    const double parsed = QLocale::c().toDouble(trimmed, &ok);
    bool plain = ok && std::isfinite(parsed);
    // Commas are refused whatever the locale's parser makes of them, so 1,000 is an error and not
    // a thousand.
    for (const QChar c : trimmed)
        plain = plain && !c.isSpace() && c != QLatin1Char(',');
    if (!plain) {
        if (error)
            *error = tr("Invalid number");
        return false;
    }
    if (value)
        *value = parsed;
    return true;
}

QValidator::State UnitNumberFormatter::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    // Intermediate rather than Invalid, because Invalid would block the keystroke and a number
    // could not be typed through unfinished states such as a lone minus sign.
    return valueForString(input, nullptr) ? Acceptable : Intermediate;
}

SecondsNumberFormatter::SecondsNumberFormatter(QObject* parent)
    : UnitNumberFormatter(QStringLiteral("sec"), QLatin1Char('s'), parent)
{
}

MmNumberFormatter::MmNumberFormatter(QObject* parent)
    : UnitNumberFormatter(QStringLiteral("mm"), QChar(), parent)
{
}
