#include "engine/ImageProcessorGPU.h"

#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using GLMCPP::ImageProcessor;
using GLMCPP::ImageProcessorGPU;
using GLMCPP::ProcessingPreset;

// Machines here have no graphics processor; the CPU device stands in unless the caller chose.
void preferCpuDevice()
{
    setenv("GLIMMORA_OPENCL_DEVICE", "cpu", 0);
}

bool hasGpuDevice()
{
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0)
        return false;
    std::vector<cl_platform_id> platforms(count);
    clGetPlatformIDs(count, platforms.data(), nullptr);
    for (cl_platform_id p : platforms) {
        cl_uint devices = 0;
        if (clGetDeviceIDs(p, CL_DEVICE_TYPE_GPU, 0, nullptr, &devices) == CL_SUCCESS && devices > 0)
            return true;
    }
    return false;
}

// An odd-sized record (so the rounded-up range has idle work items) with L from 0 to 100 in
// steps, and colours, converted to Lab from its RGB.
std::unique_ptr<Image> labRecord(uint32_t width, uint32_t height)
{
    auto img = std::make_unique<Image>(width, height);
    EXPECT_TRUE(img->allocateRgb());
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        img->rgba[4 * i] = uint8_t(i * 7);
        img->rgba[4 * i + 1] = uint8_t(i * 13 + 40);
        img->rgba[4 * i + 2] = uint8_t(255 - i * 3);
        img->rgba[4 * i + 3] = 200;
    }
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(1, img.get(), nullptr, 0));
    proc->convertRgbToLab();
    EXPECT_TRUE(img->hasLabPlanes());
    img->L[0] = 100.0f;
    img->L[1] = 99.5f;
    img->L[2] = 0.0f;
    return img;
}

TEST(ImageProcessorGPU, FactoryMakesKindTwoWithNothingSetUp)
{
    Image img(2, 2);
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(2, &img, nullptr, 100));
    EXPECT_EQ(proc->processorType(), 2);
    auto* gpu = dynamic_cast<ImageProcessorGPU*>(proc.get());
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->context, nullptr);
    EXPECT_EQ(gpu->kernel, nullptr);
    EXPECT_EQ(proc->isoSpeed, 100.0f);
}

TEST(ImageProcessorGPU, ExposureShiftMatchesTheCpu)
{
    preferCpuDevice();
    for (int exposure : { 30, -45, 0 }) {
        auto img = labRecord(37, 23);
        const size_t n = img->pixelCount();
        ProcessingPreset preset;
        preset.exposure = exposure;
        // The same shift on the CPU, on a copy, rebuilt to RGB by the same conversion.
        Image expected(*img, true);
        for (size_t i = 0; i < n; ++i) {
            const float v = expected.L[i] + float(exposure);
            expected.L[i] = v > 100.0f ? 100.0f : v;
        }
        std::unique_ptr<ImageProcessor> cpu(createImageProcessor(1, &expected, nullptr, 0));
        cpu->convertLabToRgb();

        std::unique_ptr<ImageProcessor> proc(createImageProcessor(2, img.get(), &preset, 0));
        auto* gpu = static_cast<ImageProcessorGPU*>(proc.get());
        ASSERT_TRUE(gpu->setUpOpenCL());
        ASSERT_TRUE(gpu->uploadLabPlanes());
        const std::vector<float> a(img->a, img->a + n);
        gpu->process();
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(img->L[i], expected.L[i]) << "exposure " << exposure << " pixel " << i;
        EXPECT_EQ(std::memcmp(img->rgba, expected.rgba, n * 4), 0) << "exposure " << exposure;
        EXPECT_EQ(std::vector<float>(img->a, img->a + n), a);
        if (exposure > 0) {
            EXPECT_EQ(img->L[0], 100.0f);
            EXPECT_EQ(img->L[1], 100.0f);
            EXPECT_EQ(img->L[2], float(exposure));
        } else if (exposure < 0) {
            // No lower bound on the device.
            EXPECT_EQ(img->L[2], float(exposure));
        }
    }
}

TEST(ImageProcessorGPU, RefusesToProcessWithoutPreparation)
{
    preferCpuDevice();
    auto img = labRecord(8, 8);
    const size_t n = img->pixelCount();
    const std::vector<float> L(img->L, img->L + n);
    const std::vector<uint8_t> rgba(img->rgba, img->rgba + n * 4);
    ProcessingPreset preset;
    preset.exposure = 50;

    std::unique_ptr<ImageProcessor> proc(createImageProcessor(2, img.get(), &preset, 0));
    auto* gpu = static_cast<ImageProcessorGPU*>(proc.get());
    testing::internal::CaptureStderr();
    gpu->process();
    ASSERT_TRUE(gpu->setUpOpenCL());
    gpu->process(); // set up, but nothing uploaded
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
        "ERROR: OpenCL processor is not prepared for this image!\n"
        "ERROR: OpenCL processor is not prepared for this image!\n");
    EXPECT_EQ(std::vector<float>(img->L, img->L + n), L);
    EXPECT_EQ(std::vector<uint8_t>(img->rgba, img->rgba + n * 4), rgba);

    // Planes uploaded for another record of another size are not used for this one.
    ASSERT_TRUE(gpu->uploadLabPlanes());
    auto larger = labRecord(16, 8);
    gpu->destination = larger.get();
    gpu->source = larger.get();
    testing::internal::CaptureStderr();
    gpu->process();
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(), "ERROR: OpenCL processor is not prepared for this image!\n");
}

TEST(ImageProcessorGPU, UploadMakesMissingPlanesAndReportsEmptyRecords)
{
    preferCpuDevice();
    Image img(5, 3);
    ASSERT_TRUE(img.allocateRgb());
    std::memset(img.rgba, 90, img.pixelCount() * 4);
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(2, &img, nullptr, 0));
    auto* gpu = static_cast<ImageProcessorGPU*>(proc.get());
    ASSERT_TRUE(gpu->setUpOpenCL());
    EXPECT_TRUE(gpu->uploadLabPlanes());
    EXPECT_TRUE(img.hasLabPlanes());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(gpu->inputBuffers[i], nullptr);
        EXPECT_NE(gpu->outputBuffers[i], nullptr);
    }

    Image nothing(5, 3);
    gpu->destination = gpu->source = &nothing;
    EXPECT_FALSE(gpu->uploadLabPlanes());

    // A record without pixels cannot have device buffers: the OpenCL error code is reported.
    Image empty(0, 4);
    ASSERT_TRUE(empty.allocateLab());
    gpu->destination = gpu->source = &empty;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gpu->uploadLabPlanes());
    // The OpenCL runtime may add lines of its own under load; ours must be there.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
        testing::HasSubstr("ERROR: Failed to allocate GPU memory (error code "
            + std::to_string(CL_INVALID_BUFFER_SIZE) + ")!\n"));
    EXPECT_EQ(gpu->inputBuffers[0], nullptr);
}

TEST(ImageProcessorGPU, DeletingReleasesEveryOpenClObject)
{
    preferCpuDevice();
    auto img = labRecord(9, 9);
    ProcessingPreset preset;
    preset.exposure = 5;
    auto* gpu = static_cast<ImageProcessorGPU*>(createImageProcessor(2, img.get(), &preset, 0));
    ASSERT_TRUE(gpu->setUpOpenCL());
    ASSERT_TRUE(gpu->setUpOpenCL()); // a second set-up drops the first one's objects
    ASSERT_TRUE(gpu->uploadLabPlanes());
    ASSERT_TRUE(gpu->uploadLabPlanes());
    gpu->process();
    // Queues, programs, kernels and buffers each hold the context; once the processor is gone
    // only this test's own reference is left.
    cl_context context = gpu->context;
    ASSERT_EQ(clRetainContext(context), CL_SUCCESS);
    delete gpu;
    // The runtime may drop its own references from a worker thread a little after the
    // release calls return, so the count is given a moment to settle.
    cl_uint references = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        ASSERT_EQ(
            clGetContextInfo(context, CL_CONTEXT_REFERENCE_COUNT, sizeof(references), &references, nullptr),
            CL_SUCCESS);
        if (references == 1u)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(references, 1u);
    clReleaseContext(context);
}

TEST(ImageProcessorGPU, BuildLogIsReadWhole)
{
    preferCpuDevice();
    Image img(1, 1);
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(2, &img, nullptr, 0));
    auto* gpu = static_cast<ImageProcessorGPU*>(proc.get());
    ASSERT_TRUE(gpu->setUpOpenCL());

    // Two hundred undeclared names give a log far longer than a fixed buffer of 2048 bytes.
    std::string source = "__kernel void broken(__global float* o) {\n";
    for (int i = 0; i < 200; ++i)
        source += "  o[" + std::to_string(i) + "] = undeclared_value_number_" + std::to_string(i) + ";\n";
    source += "}\n";
    const char* text = source.c_str();
    cl_int err = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(gpu->context, 1, &text, nullptr, &err);
    ASSERT_EQ(err, CL_SUCCESS);
    EXPECT_NE(clBuildProgram(program, 0, nullptr, nullptr, nullptr, nullptr), CL_SUCCESS);
    const std::string log = ImageProcessorGPU::programBuildLog(program, gpu->device);
    clReleaseProgram(program);
    EXPECT_GT(log.size(), 2048u);
    EXPECT_NE(log.find("undeclared_value_number_199"), std::string::npos);
}

TEST(ImageProcessorGPU, WithoutGpuAndWithoutDeviceChoiceReportsNoDevice)
{
    if (hasGpuDevice())
        GTEST_SKIP() << "this machine has a graphics processor";
    const char* saved = std::getenv("GLIMMORA_OPENCL_DEVICE");
    const std::string keep = saved ? saved : "";
    unsetenv("GLIMMORA_OPENCL_DEVICE");
    Image img(1, 1);
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(2, &img, nullptr, 0));
    testing::internal::CaptureStderr();
    const bool ok = static_cast<ImageProcessorGPU*>(proc.get())->setUpOpenCL();
    const std::string err = testing::internal::GetCapturedStderr();
    if (saved)
        setenv("GLIMMORA_OPENCL_DEVICE", keep.c_str(), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "ERROR: Failed to create a device group!\n");
}

} // namespace
