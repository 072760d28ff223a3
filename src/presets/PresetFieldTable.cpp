/*
 * Scans the field list from the front, comparing case-sensitively, and hands out pointers into the
 * table's own list, which are valid only as long as the table.
 */
#include "presets/PresetFieldTable.h"

PresetFieldTable::PresetFieldTable(QList<PresetField> fields)
    : m_fields(std::move(fields))
{
}

const PresetField* PresetFieldTable::field(QAnyStringView name) const
{
    for (const PresetField& f : m_fields)
        if (QAnyStringView::compare(name, QLatin1String(f.name)) == 0)
            return &f;
    return nullptr;
}

const PresetField* PresetFieldTable::fieldWithXMLName(QAnyStringView xmlName) const
{
    // A null xmlName marks a field without an element name; it is skipped before the compare.
    for (const PresetField& f : m_fields)
        if (f.xmlName && QAnyStringView::compare(xmlName, QLatin1String(f.xmlName)) == 0)
            return &f;
    return nullptr;
}

QList<const PresetField*> PresetFieldTable::fieldsInGroup(QAnyStringView group) const
{
    QList<const PresetField*> found;
    for (const PresetField& f : m_fields)
        if (QAnyStringView::compare(group, QLatin1String(f.group)) == 0)
            found.append(&f);
    return found;
}
