#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// A decimal number as settings files hold it: parsed from text and written
// back so that the text reads again as the same value. Integral values print
// without a fraction ("100", "-20"), others with the shortest fraction that
// round-trips ("0.5"). A text that is no number gives the not-a-number value.
class Decimal {
public:
    Decimal() = default;
    Decimal(int v)
        : m_value(v)
    {
    }
    Decimal(qint64 v)
        : m_value(static_cast<double>(v))
    {
    }
    Decimal(double v)
        : m_value(v)
    {
    }

    static Decimal notANumber();

    // Reads the number at the start of text, after leading blanks ("12.5",
    // "-3", "1e2"); trailing characters are ignored. No number gives NaN.
    static Decimal fromString(const QString& text);
    static Decimal fromUtf8(const char* text);
    // Only the leading number of text, 0.0 when it holds none (C library rules).
    static double leadingValue(const char* text);

    bool isNaN() const;
    double toDouble() const { return m_value; }
    // The integer part (fraction dropped toward zero), saturated to the type's
    // range; NaN gives 0.
    qint64 toInt64() const;
    int32_t toInt32() const;

    QString toString() const;

    bool operator==(const Decimal& other) const;
    bool operator!=(const Decimal& other) const { return !(*this == other); }

private:
    double m_value = 0.0;
};

// A number that may be absent, as the settings model keeps its values.
using Number = std::optional<Decimal>;

// The integer part of a possibly absent number; absent and NaN give 0.
int32_t integerPart(const Number& n);
