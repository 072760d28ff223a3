/*
 * Folds the settings of several photos into one state and one compensation for a category, then
 * turns that result into the titles and selection of a popup. fold() reads configuration,
 * compensation and zero test from each photo and passes them with the running result to
 * stateFromPreviousState(), or for noise to combinedNoiseStateFromPreviousState(), which folds two
 * parts. autoMenuItemTitle() words the result, and popupItems() builds the list around that title.
 * Nothing is kept between calls; the one shared table is constant.
 */
#include "panels/AdjustmentCategories.h"

#include <cstdlib>

namespace AdjustmentCategories {

namespace {

// Indexed by Category, so the rows must stay in the enum's order. The empty negative words belong
// to the two categories that have no step down.
const CategoryInfo kInfo[CategoryCount] = {
    { "warmer", "cooler", 1, "blueYellowShift" },
    { "brighter", "darker", 2, "exposure" },
    { "stronger", "weaker", 3, "contrast" },
    { "stronger", "weaker", 4, "saturation" },
    { "sharper", "", 5, "sharpening" },
    { "lower", "", 6, "luminanceNoise" },
};

int foldPart(int state, int previousCompensation, int configuration, const Number& compensation, bool zeroed)
{
    return stateFromPreviousState(
        state, previousCompensation, configuration, integerPart(compensation), zeroed);
}

} // namespace

const CategoryInfo& info(Category category)
{
    return kInfo[category];
}

int categoryForStepTag(int tag)
{
    for (int c = 0; c < CategoryCount; ++c) {
        const int up = kInfo[c].stepTag;
        // Only tags up to 4 also match when negated: -2 finds exposure, while -5 and 0 match no
        // row and end in -1.
        if (tag == up || (up <= 4 && tag == -up))
            return c;
    }
    return -1;
}

int configuration(Category category, const ProcessingPresetValues& v)
{
    switch (category) {
    case Color:
        return v.colorCorrectionConfiguration;
    case Exposure:
        return v.exposureConfiguration;
    case Contrast:
        return v.contrastConfiguration;
    case Saturation:
        return v.saturationConfiguration;
    case Sharpness:
        return v.sharpeningConfiguration;
    case Noise:
        return v.luminanceNoiseConfiguration;
    default:
        return ProcessingConfigurationUndefined;
    }
}

int compensation(Category category, const ProcessingPresetValues& v)
{
    switch (category) {
    case Color:
        return integerPart(v.autoColorCorrectionCompensation);
    case Exposure:
        return integerPart(v.autoExposureCompensation);
    case Contrast:
        return integerPart(v.autoContrastCompensation);
    case Saturation:
        return integerPart(v.autoSaturationCompensation);
    case Sharpness:
        return integerPart(v.autoSharpeningCompensation);
    case Noise:
        return integerPart(v.autoLuminanceNoiseCompensation);
    default:
        return 0;
    }
}

bool manualZeroed(Category category, const ProcessingPresetValues& v)
{
    switch (category) {
    case Color:
        return v.blueYellowShift == 0 && v.greenMagentaShift == 0;
    case Exposure:
        return v.exposure == 0 && v.highlights == 0 && v.shadows == 0 && v.whites == 0 && v.blacks == 0;
    case Contrast:
        return v.contrast == 0 && v.clarity == 0;
    case Saturation:
        return v.saturation == 0 && v.saturationSkinColors == 0;
    case Sharpness:
        return v.sharpening == 0;
    case Noise:
        return v.luminanceNoise == 0 && v.colorNoise == 0;
    default:
        return true;
    }
}

int stateFromPreviousState(
    int state, int previousCompensation, int configuration, int compensation, bool manualZeroed)
{
    // The state of this photo taken alone; a configuration that is none of the three leaves it at
    // StateNone.
    int own = StateNone;
    if (configuration == ProcessingConfigurationUndefined)
        own = StateOriginal;
    else if (configuration == ProcessingConfigurationAuto)
        own = StateAuto;
    else if (configuration == ProcessingConfigurationManual)
        own = manualZeroed ? StateOriginal : StateCustom;
    // Mixed is never a photo's own state, so once reached it differs from each later photo and
    // stays.
    int result = (state != StateNone && state != own) ? StateMixed : own;
    // Automatic photos must also agree in compensation: after one at 2, one at 3 gives Mixed. The
    // first photo meets kNoCompensation and skips the comparison.
    if (result == StateAuto && previousCompensation != kNoCompensation
        && previousCompensation != compensation)
        result = StateMixed;
    return result;
}

int combinedNoiseStateFromPreviousState(int state, int previousCompensation, const ProcessingPresetValues& v)
{
    // Both parts are compared with the same previous compensation, which fold() takes from the
    // luminance part. That works for colour noise too, because Auto is returned only when the two
    // compensations are equal.
    const int luminance = foldPart(state, previousCompensation, v.luminanceNoiseConfiguration,
        v.autoLuminanceNoiseCompensation, v.luminanceNoise == 0);
    const int colour = foldPart(state, previousCompensation, v.colorNoiseConfiguration,
        v.autoColorNoiseCompensation, v.colorNoise == 0);
    if (luminance != colour)
        return StateMixed;
    // On the first photo no previous compensation tells the parts apart: luminance at Auto 1 and
    // colour at Auto 2 both arrive here as Auto, and only this comparison makes them Mixed.
    if (luminance == StateAuto)
        return integerPart(v.autoLuminanceNoiseCompensation) == integerPart(v.autoColorNoiseCompensation)
            ? StateAuto
            : StateMixed;
    return luminance;
}

Fold fold(Category category, const QList<ProcessingPresetValues>& photos)
{
    Fold f;
    for (const ProcessingPresetValues& v : photos) {
        if (category == Noise)
            f.state = combinedNoiseStateFromPreviousState(f.state, f.compensation, v);
        else
            f.state = stateFromPreviousState(f.state, f.compensation, configuration(category, v),
                compensation(category, v), manualZeroed(category, v));
        // Set after the state, which needs the value of the photo before. It is carried on in
        // every state, but the popup title uses it only in StateAuto.
        f.compensation = compensation(category, v);
    }
    return f;
}

int skinColorsFold(const QList<ProcessingPresetValues>& photos)
{
    int result = kNoSkinColors;
    for (const ProcessingPresetValues& v : photos) {
        const int own = v.autoSaturationPreserveSkinColors ? 1 : 0;
        // The marker is replaced by the first photo's value. A result of -1 equals neither 0 nor
        // 1, so later photos leave it mixed.
        if (result == kNoSkinColors)
            result = own;
        else if (result != own)
            result = -1;
    }
    return result;
}

QString autoMenuItemTitle(
    int state, int compensation, const QString& positiveWord, const QString& negativeWord)
{
    if (state != StateAuto || compensation == 0 || compensation == kNoCompensation)
        return QString::fromLatin1(kItemAuto);
    // The sign picks the word and the number is shown without it: colour at -2 gives "Auto (cooler
    // ×2)".
    const QString& word = compensation > 0 ? positiveWord : negativeWord;
    return QStringLiteral("Auto (%1 \u00D7%2)").arg(word).arg(std::abs(compensation));
}

QString autoMenuItemTitle(Category category, const Fold& f)
{
    return autoMenuItemTitle(f.state, f.compensation, QString::fromLatin1(kInfo[category].positiveWord),
        QString::fromLatin1(kInfo[category].negativeWord));
}

PopupItems popupItems(int state, const QString& autoItemTitle)
{
    PopupItems items;
    const QString autoTitle = QString::fromLatin1(kItemAuto);
    items.titles.append(autoTitle);
    // With the title "Auto (warmer ×2)" the list is Auto, that title, Original, and index 1 is
    // selected. A plain "Auto" adds no second entry, so index 0 is selected.
    if (state == StateAuto) {
        if (autoItemTitle != autoTitle)
            items.titles.append(autoItemTitle);
        items.selected = int(items.titles.size()) - 1;
    }
    items.titles.append(QString::fromLatin1(kItemOriginal));
    if (state == StateOriginal)
        items.selected = int(items.titles.size()) - 1;
    // Mixed and Custom are offered only while they are the current state, as the last item at
    // index 2. StateNone adds nothing and leaves the selection at -1.
    if (state == StateMixed || state == StateCustom) {
        items.titles.append(QString::fromLatin1(state == StateMixed ? kItemMixed : kItemCustom));
        items.selected = int(items.titles.size()) - 1;
    }
    return items;
}

} // namespace AdjustmentCategories
