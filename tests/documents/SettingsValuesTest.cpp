// The photo's settings as one plain value: taken and restored without objects or
// notifications, and taken on another thread while the GUI thread edits.
#include "documents/ImageObject.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

ImageObjectPtr photo()
{
    auto p = ImageObject::create(QStringLiteral("/nonexistent/IMG_7.JPG"));
    p->settings()->processingPreset()->resetAllProcessing();
    return p;
}

TEST(SettingsValues, TakenAndRestoredAsAValue)
{
    auto p = photo();
    ImageSettings& s = *p->settings();
    s.processingPreset()->setExposure(30);
    s.addEffects({ std::make_shared<EffectPreset>(EffectTypeGrain) }, UserPreset::kNotFound, false, false);
    s.setCropRect(QRectF(0.1, 0.2, 0.5, 0.5));

    QSignalSpy exposure(s.processingPreset().get(), &ProcessingPreset::exposureChanged);
    QSignalSpy effects(&s, &UserPreset::effectsChanged);
    const SettingsValues taken = p->settingsValues().value();
    EXPECT_EQ(exposure.count() + effects.count(), 0) << "taking a value announces nothing";
    EXPECT_EQ(taken.processing->exposure, 30);
    ASSERT_EQ(taken.effects.size(), 1);
    EXPECT_EQ(taken.effects[0].effectType, EffectTypeGrain);
    EXPECT_EQ(taken.cropRect, QRectF(0.1, 0.2, 0.5, 0.5));

    // Later edits leave the value as it was; comparing tells them apart.
    s.processingPreset()->setExposure(-40);
    s.effects()[0]->setGrainAmount(Decimal(5));
    const SettingsValues edited = p->settingsValues().value();
    EXPECT_EQ(taken.processing->exposure, 30);
    EXPECT_FALSE(taken == edited);
    SettingsValues copy = taken;
    EXPECT_EQ(copy, taken);
    copy.effects[0].grainAmount = Decimal(5);
    EXPECT_FALSE(copy == taken);

    // Restoring keeps the settings' own objects and announces the change.
    const EffectPreset* grain = s.effects()[0].get();
    s.setValues(taken);
    EXPECT_EQ(p->settingsValues().value(), taken);
    EXPECT_EQ(s.effects()[0].get(), grain);
    EXPECT_GE(exposure.count(), 1);

    // No settings, no value.
    EXPECT_FALSE(ImageObject().settingsValues().has_value());
}

TEST(SettingsValues, TakenOnAWorkerWhileTheGuiThreadEdits)
{
    auto p = photo();
    ImageSettings& s = *p->settings();
    std::atomic<bool> done { false };
    std::atomic<int> taken { 0 };
    std::atomic<int> torn { 0 };
    // The worker takes values as a processing run does; each edit below changes
    // exposure, highlights and the effect list together under the photo's mutex, so a
    // value that mixes two edits is torn.
    std::thread worker([&] {
        while (!done.load()) {
            const std::optional<SettingsValues> v = p->settingsValues();
            if (!v || !v->processing)
                continue;
            const int k = v->processing->exposure;
            if (v->processing->highlights != -k || v->effects.size() != qsizetype(k % 3))
                ++torn;
            const GLMCPP::ProcessingPreset record = ProcessingPreset::engineRecord(*v->processing);
            if (record.exposure != k)
                ++torn;
            ++taken;
        }
    });
    for (int k = 1; k <= 300 || taken.load() < 50; ++k) {
        std::lock_guard lock(p->mutex());
        const int e = k % 100;
        s.processingPreset()->setExposure(e);
        s.processingPreset()->setHighlights(-e);
        QList<std::shared_ptr<EffectPreset>> effects;
        for (int i = 0; i < e % 3; ++i)
            effects.append(std::make_shared<EffectPreset>(EffectTypeVignetting));
        s.addEffects(effects, UserPreset::kNotFound, false, true);
        if (k > 100000)
            break;
    }
    done = true;
    worker.join();
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
