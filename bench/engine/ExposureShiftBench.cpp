// The exposure shift of a 24-megapixel lightness plane as an OpenCL kernel
// (on whatever device the processor finds; PoCL's CPU device here) beside the
// same shift in the vectorised block code.
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "engine/ImageProcessorGPU.h"
#include "platform/vdsp/VectorOps.h"

#include <benchmark/benchmark.h>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

std::unique_ptr<Image> labRecord()
{
    auto img = std::make_unique<Image>(kWidth, kHeight);
    img->allocateRgb();
    uint32_t s = 2024;
    for (size_t k = 0; k < img->pixelCount() * 4; ++k) {
        s = s * 1664525u + 1013904223u;
        img->rgba[k] = uint8_t(s >> 24);
    }
    img->convertRgbToLab(false);
    return img;
}

// L + shift with 100 as the only bound, in blocks of 128 and then the remaining values.
void shiftBlocks(float* L, size_t n, float shift)
{
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        vdsp::addScalar(L + i, shift, L + i, 128);
        vdsp::clip(L + i, -FLT_MAX, 100.0f, L + i, 128);
    }
    for (; i < n; ++i) {
        const float v = L[i] + shift;
        L[i] = v > 100.0f ? 100.0f : v;
    }
}

GLMCPP::ImageProcessorGPU* preparedGpu(Image* img, GLMCPP::ProcessingPreset* preset, benchmark::State& state)
{
    setenv("GLIMMORA_OPENCL_DEVICE", "cpu", 0);
    auto* gpu = static_cast<GLMCPP::ImageProcessorGPU*>(createImageProcessor(2, img, preset, 0));
    if (!gpu->setUpOpenCL() || !gpu->uploadLabPlanes()) {
        delete gpu;
        state.SkipWithError("no OpenCL device");
        return nullptr;
    }
    return gpu;
}

// The processor's whole run: kernel, read-back of L and the rebuild of RGB.
void BM_OpenClExposureProcess(benchmark::State& state)
{
    auto img = labRecord();
    GLMCPP::ProcessingPreset preset;
    preset.exposure = 20;
    std::unique_ptr<GLMCPP::ImageProcessorGPU> gpu(preparedGpu(img.get(), &preset, state));
    if (!gpu)
        return;
    for (auto _ : state)
        gpu->process();
}

// The kernel alone with the read-back of L, run as the processor runs it.
void BM_OpenClExposureKernel(benchmark::State& state)
{
    auto img = labRecord();
    GLMCPP::ProcessingPreset preset;
    std::unique_ptr<GLMCPP::ImageProcessorGPU> gpu(preparedGpu(img.get(), &preset, state));
    if (!gpu)
        return;
    const cl_uint width = kWidth, height = kHeight;
    const float shift = 20.0f;
    clSetKernelArg(gpu->kernel, 0, sizeof(cl_mem), &gpu->inputBuffers[0]);
    clSetKernelArg(gpu->kernel, 1, sizeof(cl_mem), &gpu->outputBuffers[0]);
    clSetKernelArg(gpu->kernel, 2, sizeof(cl_uint), &width);
    clSetKernelArg(gpu->kernel, 3, sizeof(cl_uint), &height);
    clSetKernelArg(gpu->kernel, 4, sizeof(float), &shift);
    size_t group = 0;
    clGetKernelWorkGroupInfo(
        gpu->kernel, gpu->device, CL_KERNEL_WORK_GROUP_SIZE, sizeof(group), &group, nullptr);
    const size_t side = size_t(std::sqrt(double(group)));
    const size_t local[2] = { side, side };
    const size_t global[2] = { (kWidth + side - 1) / side * side, (kHeight + side - 1) / side * side };
    for (auto _ : state) {
        clEnqueueNDRangeKernel(
            gpu->commandQueue, gpu->kernel, 2, nullptr, global, local, 0, nullptr, nullptr);
        clFinish(gpu->commandQueue);
        clEnqueueReadBuffer(gpu->commandQueue, gpu->outputBuffers[0], CL_TRUE, 0,
            img->pixelCount() * sizeof(float), img->L, 0, nullptr, nullptr);
    }
}

// The same work on the CPU: the vectorised shift, then the vectorised rebuild of RGB.
void BM_VectorisedExposureAndRgb(benchmark::State& state)
{
    auto img = labRecord();
    std::unique_ptr<GLMCPP::ImageProcessor> p(createImageProcessor(1, img.get(), nullptr, 0));
    for (auto _ : state) {
        shiftBlocks(img->L, img->pixelCount(), 20.0f);
        p->convertLabToRgb();
        benchmark::DoNotOptimize(img->rgba);
    }
}

// The shift alone on the CPU.
void BM_VectorisedExposureShift(benchmark::State& state)
{
    auto img = labRecord();
    for (auto _ : state) {
        shiftBlocks(img->L, img->pixelCount(), 20.0f);
        benchmark::DoNotOptimize(img->L);
        benchmark::ClobberMemory();
    }
}

// Copying the three planes to the device, which every OpenCL run needs first.
void BM_OpenClUploadLabPlanes(benchmark::State& state)
{
    auto img = labRecord();
    GLMCPP::ProcessingPreset preset;
    std::unique_ptr<GLMCPP::ImageProcessorGPU> gpu(preparedGpu(img.get(), &preset, state));
    if (!gpu)
        return;
    for (auto _ : state)
        gpu->uploadLabPlanes();
}

} // namespace

BENCHMARK(BM_OpenClExposureProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenClExposureKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorisedExposureAndRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorisedExposureShift)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenClUploadLabPlanes)->Unit(benchmark::kMillisecond);
