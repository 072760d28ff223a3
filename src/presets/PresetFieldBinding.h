#pragma once

#include "engine/LABColor.h"
#include "platform/foundation/Decimal.h"
#include "presets/PresetFieldTable.h"

#include <QList>
#include <QStringList>
#include <cassert>
#include <optional>
#include <variant>
#include <vector>

// The value a field's default stands for, in the member's own type.
template <class T> T presetDefault(const QVariant& v);
template <> inline int presetDefault<int>(const QVariant& v)
{
    return v.toInt();
}
template <> inline bool presetDefault<bool>(const QVariant& v)
{
    return v.toBool();
}
template <> inline Number presetDefault<Number>(const QVariant& v)
{
    return v.isValid() ? Number(Decimal(v.toDouble())) : std::nullopt;
}
template <> inline std::optional<QString> presetDefault<std::optional<QString>>(const QVariant& v)
{
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}
template <> inline QStringList presetDefault<QStringList>(const QVariant& v)
{
    return v.toStringList();
}
template <> inline LABColor presetDefault<LABColor>(const QVariant& v)
{
    return v.canConvert<LABColor>() ? v.value<LABColor>() : LABColor {};
}

// One row of a preset class's field table: the public description, the member of the
// class's values record that holds the value, the signals that announce it (a derived
// key may follow) and what the class's file format does with it (role). The class's
// setters, file reader and writer and copies all go through these rows; its public
// PresetFieldTable is made of their descriptions.
template <class Owner, class Values> struct PresetFieldBinding {
    using Member = std::variant<int Values::*, Number Values::*, bool Values::*,
        std::optional<QString> Values::*, QStringList Values::*, LABColor Values::*>;

    PresetField field;
    Member member;
    void (Owner::*notify)() = nullptr;
    void (Owner::*alsoNotify)() = nullptr;
    int role = 0;

    template <class T> bool binds(T Values::*m) const
    {
        const auto* own = std::get_if<T Values::*>(&member);
        return own && *own == m;
    }
    void copy(Values& to, const Values& from) const
    {
        std::visit([&](auto m) { to.*m = from.*m; }, member);
    }
    bool equal(const Values& a, const Values& b) const
    {
        return std::visit([&](auto m) { return a.*m == b.*m; }, member);
    }
    void applyDefault(Values& to) const
    {
        std::visit([&](auto m) { to.*m = presetDefault<std::decay_t<decltype(to.*m)>>(field.defaultValue); },
            member);
    }
    void announce(Owner& owner) const
    {
        if (notify)
            (owner.*notify)();
        if (alsoNotify)
            (owner.*alsoNotify)();
    }
};

// The row that binds member; every member a setter names has one.
template <class Row, class T, class Values>
const Row& presetFieldRow(const std::vector<Row>& rows, T Values::*member)
{
    for (const Row& row : rows)
        if (row.binds(member))
            return row;
    assert(!"a preset member without a field row");
    return rows.front();
}

// The public table of a class: the descriptions of its rows, in order.
template <class Row> PresetFieldTable presetFieldTableOf(const std::vector<Row>& rows)
{
    QList<PresetField> fields;
    for (const Row& row : rows)
        fields.append(row.field);
    return PresetFieldTable(std::move(fields));
}
