/*
 * Checks that splitting an operation into bands of indices changes neither what is covered nor the
 * result. BandRunner::run hands a callback half-open ranges, and a live BandRunner::Scope on the
 * calling thread lets helper threads take some of them. The first test counts visits to each
 * index, the second records which threads ran bands, and the last processes equal records with and
 * without a Scope and compares the bits. The callbacks write to locals of the caller, so run must
 * not return before the last band has ended.
 */
#include "engine/BandRunner.h"

#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "support/VectorForms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using GLMCPP::BandRunner;
using GLMCPP::ImageProcessor;
using GLMCPP::ProcessingPreset;

// Every index of [0, count) is visited exactly once, with and without a Scope, also
// when several threads run their operations at the same time.
TEST(BandRunner, CoversEveryIndexOnceFromManyThreadsAtOnce)
{
    // minBand is the shortest band allowed, except that the band ending at count may be shorter: 7
    // indices with a minimum of 8 can only come as one band.
    struct Case {
        size_t count, minBand;
    };
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 7, 8 }, { 16, 8 }, { 1000, 1 }, { 100003, 64 } };
    for (bool allowed : { false, true }) {
        std::vector<std::thread> threads;
        std::atomic<int> failures { 0 };
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                std::unique_ptr<BandRunner::Scope> scope;
                // Without permission the pointer stays null and the thread has no Scope; otherwise
                // one Scope lasts for all 20 rounds.
                if (allowed)
                    scope = std::make_unique<BandRunner::Scope>();
                for (int round = 0; round < 20; ++round) {
                    for (const Case& c : cases) {
                        // The counters are atomic because bands may run on different threads, and
                        // a double visit must show as 2 and not get lost in a race.
                        std::vector<std::atomic<int>> seen(c.count);
                        BandRunner::run(c.count, c.minBand, [&](size_t begin, size_t end) {
                            // Rejects an empty band, one past the end, and a short one that is not
                            // the last. With a count of 0, any call at all fails here.
                            if (begin >= end || end > c.count || (end - begin < c.minBand && end != c.count))
                                ++failures;
                            for (size_t i = begin; i < end; ++i)
                                ++seen[i];
                        });
                        for (size_t i = 0; i < c.count; ++i)
                            if (seen[i].load() != 1)
                                ++failures;
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(failures.load(), 0) << (allowed ? "with bands" : "on one thread");
    }
}

// While as many threads of photo work run as there are processors, the helpers take no
// bands: the caller runs them all. Once those threads end, helpers take bands again.
TEST(BandRunner, HelpersTakeOnlyProcessorsThatPhotoWorkLeavesFree)
{
    // hardware_concurrency may return 0 when the number is unknown; that is taken as one processor
    // and skips the test.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (cores < 2)
        GTEST_SKIP() << "no helpers on one processor";
    // Threads on which bands ran, in one operation of many short bands from this thread.
    auto bandThreads = [] {
        std::mutex mutex;
        std::vector<std::thread::id> ids;
        BandRunner::run(64, 1, [&](size_t, size_t) {
            // Makes each band last a moment, so that one thread is unlikely to finish them all
            // before others join in. Sleeping under the lock would make the bands wait for each
            // other.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(mutex);
            if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) == ids.end())
                ids.push_back(std::this_thread::get_id());
        });
        return ids;
    };
    BandRunner::Scope scope;
    std::atomic<bool> release { false };
    std::atomic<unsigned> holding { 0 };
    std::vector<std::thread> photos;
    // This thread's Scope and the cores - 1 made here add up to the processor count: on 8
    // processors, seven busy threads and the caller.
    for (unsigned i = 0; i + 1 < cores; ++i) {
        photos.emplace_back([&] {
            BandRunner::Scope busy;
            ++holding;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // A thread counts itself only after its Scope exists, so once this loop ends all the Scopes
    // are in place.
    while (holding < cores - 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(bandThreads(), std::vector<std::thread::id> { std::this_thread::get_id() });
    // Must come before the joins, since the busy threads loop until they see it.
    release = true;
    for (std::thread& t : photos)
        t.join();
    // Helpers may come too late for a given operation, so one success in up to 50 tries is enough.
    bool helped = false;
    for (int round = 0; round < 50 && !helped; ++round)
        helped = bandThreads().size() > 1;
    EXPECT_TRUE(helped);
}

// A photo-like record: gradients, noise and skin-coloured patches.
std::unique_ptr<Image> record(uint32_t w, uint32_t h)
{
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateRgb());
    // Seeded from the size, so a given size always yields the same picture.
    unsigned state = w * 7 + h;
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        const size_t x = i % w, y = i / w;
        state = state * 1103515245u + 12345u;
        // The remainder is 0 to 40, so the noise lies between -20 and 20.
        const int noise = int((state >> 16) % 41) - 20;
        uint8_t* p = img->rgba + 4 * i;
        p[0] = uint8_t(std::clamp(int(30 + 200 * x / w) + noise, 0, 255));
        p[1] = uint8_t(std::clamp(int(50 + 150 * y / h) - noise, 0, 255));
        // The quotient is at most 159, so the unsigned subtraction stays at 51 or more and cannot
        // wrap.
        p[2] = uint8_t(std::clamp(int(210 - 160 * x / w) + noise / 2, 0, 255));
        // In cells of 13 by 7 pixels, every fifth cell along a row or column is a patch.
        if ((x / 13 + y / 7) % 5 == 2) {
            p[0] = 224;
            p[1] = 172;
            p[2] = 140;
        }
        p[3] = uint8_t(x + y);
    }
    return img;
}

// The vectorised processor gives the same bits whether its operations run in bands on
// the helper threads or on the calling thread alone, in every vector form.
TEST(BandRunner, ProcessingInBandsGivesTheSameBits)
{
    ProcessingPreset every;
    every.greenMagentaShift = -9;
    every.blueYellowShift = 14;
    every.luminanceNoise = 40;
    every.colorNoise = 60;
    every.exposure = 20;
    every.highlights = -30;
    every.shadows = 25;
    every.whites = 10;
    every.blacks = -6;
    every.contrast = 30;
    every.clarity = 50;
    every.saturation = 35;
    every.saturationSkinColors = -15;
    every.sharpening = 30;
    ProcessingPreset plainSaturation = every;
    plainSaturation.saturationSkinColors = plainSaturation.saturation;
    const std::pair<std::string, ProcessingPreset*> presets[]
        = { { "every group", &every }, { "saturation without skin", &plainSaturation } };
    const std::pair<uint32_t, uint32_t> sizes[] = { { 641, 479 }, { 1280, 130 }, { 257, 1030 } };
    for (auto [w, h] : sizes) {
        auto original = record(w, h);
        for (const auto& [name, preset] : presets) {
            for (const fixtures::Form f : fixtures::vectorForms()) {
                // Lives across both process calls, so the two records are worked on in the same
                // form.
                const fixtures::VectorForm form(f);
                const std::string what
                    = name + " on " + std::to_string(w) + "x" + std::to_string(h) + fixtures::formName(f);
                Image alone(*original, true), banded(*original, true);
                std::unique_ptr<ImageProcessor> p0(createImageProcessor(1, &alone, preset, 0));
                std::unique_ptr<ImageProcessor> p1(createImageProcessor(1, &banded, preset, 0));
                // No Scope exists on this thread here, which makes this the reference.
                p0->process();
                {
                    BandRunner::Scope scope;
                    p1->process();
                }
                const size_t n = alone.pixelCount();
                ASSERT_TRUE(alone.hasLabPlanes() && banded.hasLabPlanes()) << what;
                // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
                // different.
                EXPECT_EQ(std::memcmp(alone.L, banded.L, n * sizeof(float)), 0) << what;
                EXPECT_EQ(std::memcmp(alone.a, banded.a, n * sizeof(float)), 0) << what;
                EXPECT_EQ(std::memcmp(alone.b, banded.b, n * sizeof(float)), 0) << what;
                EXPECT_EQ(std::memcmp(alone.rgba, banded.rgba, n * 4), 0) << what;
            }
        }
        // The conversion's histograms add up the same from bands.
        Image alone(*original, true), banded(*original, true);
        ASSERT_TRUE(alone.convertRgbToLab(false));
        {
            BandRunner::Scope scope;
            ASSERT_TRUE(banded.convertRgbToLab(false));
        }
        EXPECT_EQ(std::memcmp(alone.histL, banded.histL, Image::kLBins * 4), 0);
        EXPECT_EQ(std::memcmp(alone.histA, banded.histA, Image::kABBins * 4), 0);
        EXPECT_EQ(std::memcmp(alone.histB, banded.histB, Image::kABBins * 4), 0);
    }
}

} // namespace
