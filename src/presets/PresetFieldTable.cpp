#include "presets/PresetFieldTable.h"

PresetFieldTable::PresetFieldTable(QList<PresetField> fields)
    : m_fields(std::move(fields))
{
}

const PresetField* PresetFieldTable::field(QStringView name) const
{
    for (const PresetField& f : m_fields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

const PresetField* PresetFieldTable::fieldWithXMLName(QStringView xmlName) const
{
    for (const PresetField& f : m_fields)
        if (f.xmlName && xmlName == QLatin1String(f.xmlName))
            return &f;
    return nullptr;
}

QList<const PresetField*> PresetFieldTable::fieldsInGroup(QStringView group) const
{
    QList<const PresetField*> found;
    for (const PresetField& f : m_fields)
        if (group == QLatin1String(f.group))
            found.append(&f);
    return found;
}
