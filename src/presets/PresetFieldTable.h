#pragma once

#include "presets/PresetField.h"

#include <QAnyStringView>
#include <QList>

// The fields of one preset class in their fixed order, looked up by property name,
// by element name or by group. Each preset class has one, built from its own rows.
class PresetFieldTable {
public:
    explicit PresetFieldTable(QList<PresetField> fields);

    const QList<PresetField>& fields() const { return m_fields; }
    // Null for a name that is no field of the class.
    const PresetField* field(QAnyStringView name) const;
    const PresetField* fieldWithXMLName(QAnyStringView xmlName) const;
    // The fields of a group, in table order.
    QList<const PresetField*> fieldsInGroup(QAnyStringView group) const;

private:
    QList<PresetField> m_fields;
};
