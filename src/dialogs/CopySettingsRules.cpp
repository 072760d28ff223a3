/*
 * Holds the dialog's choices as one flag per box and one tick per metadata field, and keeps groups
 * and items in step. The setters for flags and ticks store through assign or assignRow, which pass
 * the change to observe; that spreads a group to its items or derives the group from them. The
 * setter then calls changed, once however many values moved.
 */
#include "dialogs/CopySettingsRules.h"

namespace {

// The items under the ProcessingOptions box. Crop and straighten counts towards the box, though
// preset mode leaves it out when the box is spread.
constexpr CopySettingsRules::Flag kProcessingItems[] = { CopySettingsRules::Color,
    CopySettingsRules::Exposure, CopySettingsRules::Contrast, CopySettingsRules::Saturation,
    CopySettingsRules::Sharpening, CopySettingsRules::ColorNoise, CopySettingsRules::LuminanceNoise,
    CopySettingsRules::CropAspectRatio, CopySettingsRules::CropAndStraighten };

bool isProcessingItem(int flag)
{
    for (CopySettingsRules::Flag f : kProcessingItems)
        if (f == flag)
            return true;
    return false;
}

} // namespace

CopySettingsRules::CopySettingsRules()
{
    static const char* const kRows[][2] = { { "dpiWidth", "Image resolution (DPI)" },
        { "iptcHeadline", "Headline" }, { "iptcTitle", "Title" }, { "iptcDescription", "Description" },
        { "iptcCopyright", "Copyright" }, { "iptcDescriptionWriter", "Writer/Editor" },
        { "iptcSublocation", "Sublocation" }, { "iptcCountry", "Country" }, { "iptcState", "State/Province" },
        { "iptcCity", "City" }, { "iptcCreator", "Creator" }, { "iptcCreatorTitle", "Creator Title" },
        { "iptcCreatorEmail", "Creator E-mail" }, { "iptcCreatorWebsite", "Creator Website" },
        { "iptcCreatorPhone", "Creator Phone" }, { "iptcCreatorCountry", "Creator Country" },
        { "iptcCreatorState", "Creator State/Province" }, { "iptcCreatorCity", "Creator City" },
        { "iptcCreatorPostalCode", "Creator Postal Code" }, { "iptcCreatorAddress", "Creator Address" } };
    for (const auto& row : kRows)
        m_rows.append({ QString::fromLatin1(row[0]), QString::fromUtf8(row[1]), QString(), false });
    setCreatingNewUserPreset(true);
}

void CopySettingsRules::setFlag(Flag f, bool on)
{
    assign(f, on);
    if (changed)
        changed();
}

void CopySettingsRules::setRowUsed(qsizetype row, bool on)
{
    if (row < 0 || row >= m_rows.size())
        return;
    assignRow(row, on);
    if (changed)
        changed();
}

void CopySettingsRules::setRowValue(qsizetype row, const QString& value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].value = value;
    if (changed)
        changed();
}

void CopySettingsRules::setCreatingNewUserPreset(bool on)
{
    m_creatingNewUserPreset = on;
    // Goes through the rules: if this was the only ticked processing item, ProcessingOptions goes
    // off with it.
    if (on)
        assign(CropAndStraighten, false);
    if (changed)
        changed();
}

void CopySettingsRules::checkAll(bool on)
{
    // GpsInfo going off may leave Metadata on while rows are ticked; Metadata, set last, then
    // clears those rows.
    for (Flag f : { ProcessingOptions, Effects, GpsInfo, Metadata })
        assign(f, on);
    if (changed)
        changed();
}

void CopySettingsRules::assign(Flag f, bool on)
{
    m_flags[f] = on;
    observe(f, -1);
}

void CopySettingsRules::assignRow(qsizetype row, bool on)
{
    m_rows[row].useFlag = on;
    observe(-1, row);
}

void CopySettingsRules::observe(int flag, qsizetype row)
{
    // Worked out before the guard below, so that group changes made by the rules themselves count
    // as well.
    if (flag == ProcessingOptions || flag == Effects || flag == GpsInfo || flag == Metadata)
        m_enableSaveButton
            = m_flags[ProcessingOptions] || m_flags[Effects] || m_flags[GpsInfo] || m_flags[Metadata];
    if (m_disableObserving)
        return;

    // While this is set, the assignments below store values without starting further rules.
    // Otherwise Metadata, turned on by a single row, would tick all the other rows.
    m_disableObserving = true;
    // GPS counts as a metadata item: with GPS off and one row ticked, Metadata stays on; unticking
    // that row turns it off.
    if (row >= 0 || flag == GpsInfo) {
        bool any = m_flags[GpsInfo];
        for (const MetadataFieldSetting& r : m_rows)
            any = any || r.useFlag;
        if (m_flags[Metadata] != any)
            assign(Metadata, any);
    } else if (flag == ProcessingOptions) {
        const bool on = m_flags[ProcessingOptions];
        for (Flag f : kProcessingItems)
            if (f != CropAndStraighten || !m_creatingNewUserPreset)
                assign(f, on);
    } else if (flag == Metadata) {
        const bool on = m_flags[Metadata];
        assign(GpsInfo, on);
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            assignRow(i, on);
    } else if (isProcessingItem(flag)) {
        bool any = false;
        for (Flag f : kProcessingItems)
            any = any || m_flags[f];
        if (m_flags[ProcessingOptions] != any)
            assign(ProcessingOptions, any);
    }
    m_disableObserving = false;
}
