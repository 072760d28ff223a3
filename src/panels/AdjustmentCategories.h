#pragma once

#include "presets/ProcessingPresetValues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <climits>

// The six categories of the adjustments panel over the seven adjustment groups
// (noise joins luminance and colour noise), and how the settings of the selected
// photos fold into what a category's popup shows: Auto with one compensation,
// Original, Custom or Mixed. Pure functions of settings values.
namespace AdjustmentCategories {

enum Category : int { Color = 0, Exposure, Contrast, Saturation, Sharpness, Noise, CategoryCount };

// The state of one category over the photos folded in so far.
enum State : int { StateNone = -1, StateAuto = 0, StateOriginal = 1, StateCustom = 2, StateMixed = 3 };

// "No compensation yet" at the start of a fold, and "no skin-colour value yet".
inline constexpr int kNoCompensation = INT_MAX;
inline constexpr int kNoSkinColors = INT_MAX;

// The popup items' titles, kept as item data and dispatched on.
inline constexpr const char* kItemAuto = "Auto";
inline constexpr const char* kItemOriginal = "Original";
inline constexpr const char* kItemCustom = "Custom";
inline constexpr const char* kItemMixed = "Mixed";

struct CategoryInfo {
    const char* positiveWord;
    const char* negativeWord;
    // The step buttons' tag for a step up (a step down is its negative; sharpness
    // and noise step up only).
    int stepTag;
    // The manual value that a step of a manual group changes by ten.
    const char* manualKey;
};
const CategoryInfo& info(Category category);
// The category whose step buttons carry the tag (±1 to ±4, 5, 6), or -1.
int categoryForStepTag(int tag);

// The group's configuration and integer compensation (luminance part for noise).
int configuration(Category category, const ProcessingPresetValues& values);
int compensation(Category category, const ProcessingPresetValues& values);
// Whether all values that make a manual group "original" are 0 (noise: both parts).
bool manualZeroed(Category category, const ProcessingPresetValues& values);

// One photo folded into the state of the photos before it.
int stateFromPreviousState(
    int state, int previousCompensation, int configuration, int compensation, bool manualZeroed);
// The noise category: both parts folded from the same previous state.
int combinedNoiseStateFromPreviousState(
    int state, int previousCompensation, const ProcessingPresetValues& values);

// The fold of one category over the photos in order: the state and the compensation
// carried after the last photo.
struct Fold {
    int state = StateNone;
    int compensation = kNoCompensation;
};
Fold fold(Category category, const QList<ProcessingPresetValues>& photos);
// The skin-colour preservation over the photos: 1 all on, 0 all off, -1 mixed,
// kNoSkinColors without photos.
int skinColorsFold(const QList<ProcessingPresetValues>& photos);

// The automatic item's title: "Auto", or in state Auto with a compensation other
// than 0 "Auto (<word> ×<n>)" with the positive or negative word.
QString autoMenuItemTitle(
    int state, int compensation, const QString& positiveWord, const QString& negativeWord);
QString autoMenuItemTitle(Category category, const Fold& fold);

// The items a category's popup holds in the state, and the one selected (-1: none).
struct PopupItems {
    QStringList titles;
    int selected = -1;
};
PopupItems popupItems(int state, const QString& autoItemTitle);

} // namespace AdjustmentCategories
