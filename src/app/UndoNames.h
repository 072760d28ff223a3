#pragma once

// The names of the undo steps, as the Edit menu shows them after "Undo" and
// "Redo". Every edit a user makes registers a step under one of these names;
// the side panels' names are lower case, the photo actions' are in title case.
namespace UndoNames {

// Presets panel.
inline constexpr const char* kApplyPreset = "apply preset";

// Adjustments panel, indexed by group: color, exposure, contrast, saturation,
// sharpness, noise.
inline constexpr const char* kOriginal[6] = { "original color", "original exposure", "original contrast",
    "original saturation", "original sharpness", "original noise" };
inline constexpr const char* kAuto[6] = { "auto color", "auto exposure", "auto contrast", "auto saturation",
    "auto sharpness", "auto noise reduction" };
inline constexpr const char* kAutoAdjustment[6]
    = { "auto color adjustment", "auto exposure adjustment", "auto contrast adjustment",
          "auto saturation adjustment", "auto sharpening adjustment", "auto noise adjustment" };
inline constexpr const char* kAdjustment[6] = { "color adjustment", "exposure adjustment",
    "contrast adjustment", "saturation adjustment", "sharpening adjustment", "noise reduction adjustment" };
inline constexpr const char* kPreserveSkinColors = "preserve skin colors saturation";
// Predefined configurations, by tag 0 to 3.
inline constexpr const char* kPredefinedConfiguration[4]
    = { "revert to original", "basic auto", "basic auto with color", "full auto" };

// Manual adjustments panel. "image setting reset" (a label's double click) and
// "image settings reset" (a group's RESET button) differ by one letter.
inline constexpr const char* kImageSettingsChange = "image settings change";
inline constexpr const char* kImageSettingReset = "image setting reset";
inline constexpr const char* kAutoImageSettings = "auto image settings";
inline constexpr const char* kImageSettingsReset = "image settings reset";

// Effects and manual effects panels.
inline constexpr const char* kAddCreativeEffect = "add creative effect";
inline constexpr const char* kRemoveCreativeEffect = "remove creative effect";
inline constexpr const char* kClearCreativeEffects = "clear creative effects";
inline constexpr const char* kCreativeEffectUpdate = "creative effect update";

// Photo actions of the menus, the toolbar and the preview.
inline constexpr const char* kPasteSettings = "Paste Settings";
inline constexpr const char* kResetAdjustments = "Reset Adjustments";
inline constexpr const char* kClearEffects = "Clear Effects";
inline constexpr const char* kResetTransformations = "Reset Transformations";
inline constexpr const char* kResetCrop = "Reset Crop";
inline constexpr const char* kRestoreOriginal = "Restore Original";
inline constexpr const char* kGrayPoint = "Gray Point";
inline constexpr const char* kCrop = "Crop";
inline constexpr const char* kStraighten = "Straighten";
inline constexpr const char* kCropAspectRatio = "Crop Aspect Ratio";
inline constexpr const char* kResetCropAspectRatio = "Reset Crop Aspect Ratio";
inline constexpr const char* kResetStraightenAngle = "Reset Straighten Angle";
// Turns and mirrors, indexed by ImageObject::ImageTransformation (1 to 5).
inline constexpr const char* kTransformation[6]
    = { "", "Rotate Right", "Rotate Left", "Rotate 180", "Flip Horizontal", "Flip Vertical" };

} // namespace UndoNames
