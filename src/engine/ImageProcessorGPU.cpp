/*
 * Brightens or darkens a photo's lightness plane with an OpenCL kernel, then lets the processor's
 * own Lab to RGB conversion produce the final pixels. A run has three stages in fixed order:
 * setUpOpenCL picks a device and builds the kernel, uploadLabPlanes copies the destination's Lab
 * planes into device buffers, and process runs the kernel and reads the result back into L. The
 * OpenCL handles and the uploaded size are the state they share. Each stage reports failure on
 * stderr or through its false result, and process refuses to start when the earlier stages have
 * not left matching buffers.
 */
#include "engine/ImageProcessorGPU.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace GLMCPP {

namespace {

// Adds the exposure shift to each lightness value, with 100 as the only bound.
const char* const kExposureKernelSource = R"CLC(
__kernel void exposure(__global float* originalLabL,
                       __global float* outputLabL,
                       const unsigned int imageWidth,
                       const unsigned int imageHeight,
                       const float shift)
{
    unsigned int x = get_group_id(0) * get_local_size(0) + get_local_id(0);
    unsigned int y = get_group_id(1) * get_local_size(1) + get_local_id(1);
    if (x < imageWidth && y < imageHeight) {
        unsigned int i = y * imageWidth + x;
        float v = originalLabL[i] + shift;
        if (v > 100.0f)
            v = 100.0f;
        outputLabL[i] = v;
    }
}
)CLC";

// The first device of the given type on any platform, or null.
cl_device_id firstDevice(cl_device_type type)
{
    // OpenCL lists are fetched in two calls, the first for the count and the second to fill
    // storage of that size.
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0)
        return nullptr;
    std::vector<cl_platform_id> platforms(count);
    if (clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS)
        return nullptr;
    for (cl_platform_id platform : platforms) {
        // A platform without a device of this type returns an error here, which only moves the
        // search on to the next platform.
        cl_device_id device = nullptr;
        if (clGetDeviceIDs(platform, type, 1, &device, nullptr) == CL_SUCCESS && device)
            return device;
    }
    return nullptr;
}

// A graphics processor first; machines without one use the type named in the environment.
cl_device_id chooseDevice()
{
    if (cl_device_id gpu = firstDevice(CL_DEVICE_TYPE_GPU))
        return gpu;
    // The variable is consulted only when no graphics processor was found. It must match one of
    // the words below exactly; when it is unset or holds anything else, the result is null and
    // set-up fails.
    const char* wanted = std::getenv("GLIMMORA_OPENCL_DEVICE");
    if (!wanted)
        return nullptr;
    if (std::strcmp(wanted, "cpu") == 0)
        return firstDevice(CL_DEVICE_TYPE_CPU);
    if (std::strcmp(wanted, "gpu") == 0)
        return firstDevice(CL_DEVICE_TYPE_GPU);
    if (std::strcmp(wanted, "all") == 0)
        return firstDevice(CL_DEVICE_TYPE_ALL);
    return nullptr;
}

// Skipping null handles and clearing released ones makes a release repeatable, so clean-up can run
// on a half-built set and again from the destructor.
template <typename T, typename Release> void releaseObject(T& object, Release release)
{
    if (object)
        release(object);
    object = nullptr;
}

} // namespace

ImageProcessorGPU::~ImageProcessorGPU()
{
    releaseOpenCL();
}

int ImageProcessorGPU::processorType() const
{
    return ImageProcessorTypeGPU;
}

void ImageProcessorGPU::releaseBuffers()
{
    for (int i = 0; i < 3; ++i) {
        releaseObject(inputBuffers[i], clReleaseMemObject);
        releaseObject(outputBuffers[i], clReleaseMemObject);
    }
    m_uploadedWidth = 0;
    m_uploadedHeight = 0;
}

// Releases in reverse order of creation. Every failure path of setUpOpenCL ends here, so the
// object holds either a complete set of handles or none.
void ImageProcessorGPU::releaseOpenCL()
{
    releaseBuffers();
    releaseObject(kernel, clReleaseKernel);
    releaseObject(m_program, clReleaseProgram);
    releaseObject(commandQueue, clReleaseCommandQueue);
    releaseObject(context, clReleaseContext);
    device = nullptr; // a root device is not reference counted
}

std::string ImageProcessorGPU::programBuildLog(cl_program program, cl_device_id device)
{
    size_t size = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) != CL_SUCCESS
        || size == 0)
        return {};
    // The extra zero byte guarantees a terminated string whatever the driver writes into the first
    // size bytes.
    std::vector<char> log(size + 1, '\0');
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr) != CL_SUCCESS)
        return {};
    return std::string(log.data());
}

bool ImageProcessorGPU::setUpOpenCL()
{
    // A second set-up starts afresh rather than leaking the first one's objects.
    releaseOpenCL();
    cl_int err = CL_SUCCESS;

    device = chooseDevice();
    if (!device) {
        std::fprintf(stderr, "ERROR: Failed to create a device group!\n");
        return false;
    }
    context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &err);
    if (!context || err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to create a compute context!\n");
        releaseOpenCL();
        return false;
    }
    commandQueue = clCreateCommandQueue(context, device, 0, &err);
    if (!commandQueue || err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to create a command queue!\n");
        releaseOpenCL();
        return false;
    }
    const char* source = kExposureKernelSource;
    m_program = clCreateProgramWithSource(context, 1, &source, nullptr, &err);
    if (!m_program || err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to create compute program!\n");
        releaseOpenCL();
        return false;
    }
    // A device count of 0 with a null list builds for every device of the context, which here is
    // the single chosen one.
    if (clBuildProgram(m_program, 0, nullptr, nullptr, nullptr, nullptr) != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to build program executable!\n");
        // The log has to be read before releaseOpenCL, which drops the program and clears the
        // device it is queried with.
        std::fprintf(stderr, "%s\n", programBuildLog(m_program, device).c_str());
        releaseOpenCL();
        return false;
    }
    kernel = clCreateKernel(m_program, "exposure", &err);
    if (!kernel || err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to create a compute kernel1!\n");
        releaseOpenCL();
        return false;
    }
    return true;
}

// Needs the context and queue of a successful setUpOpenCL. Must be called again whenever the
// destination's Lab values or size change, since process reads the device copy.
bool ImageProcessorGPU::uploadLabPlanes()
{
    if (!ensureLabPlanes())
        return false;
    releaseBuffers();

    const size_t bytes = size_t(destination->width) * destination->height * sizeof(float);
    cl_int err = CL_SUCCESS;
    // The first failed allocation stops both loops with its code still in err; the buffers not
    // reached stay null and are caught by the check below.
    for (int i = 0; i < 3 && err == CL_SUCCESS; ++i)
        inputBuffers[i] = clCreateBuffer(context, CL_MEM_READ_ONLY, bytes, nullptr, &err);
    for (int i = 0; i < 3 && err == CL_SUCCESS; ++i)
        outputBuffers[i] = clCreateBuffer(context, CL_MEM_WRITE_ONLY, bytes, nullptr, &err);
    for (int i = 0; i < 3; ++i) {
        if (!inputBuffers[i] || !outputBuffers[i]) {
            std::fprintf(stderr, "ERROR: Failed to allocate GPU memory (error code %d)!\n", err);
            releaseBuffers();
            return false;
        }
    }

    const float* planes[3] = { destination->L, destination->a, destination->b };
    for (int i = 0; i < 3; ++i) {
        // CL_TRUE makes the write block until the plane has been copied, so the host memory may
        // change afterwards.
        if (clEnqueueWriteBuffer(
                commandQueue, inputBuffers[i], CL_TRUE, 0, bytes, planes[i], 0, nullptr, nullptr)
            != CL_SUCCESS) {
            std::fprintf(stderr, "ERROR: Failed to write to source array!\n");
            releaseBuffers();
            return false;
        }
    }
    // Recorded only after all three writes succeeded, so a non-zero size always describes fully
    // filled buffers.
    m_uploadedWidth = destination->width;
    m_uploadedHeight = destination->height;
    return true;
}

bool ImageProcessorGPU::process()
{
    // The factory leaves the OpenCL objects unset: without both preparation steps for this
    // destination there is nothing the kernel could safely read or write.
    if (!kernel || !commandQueue || !inputBuffers[0] || !outputBuffers[0] || !preset || !destination
        || !destination->L || destination->width != m_uploadedWidth
        || destination->height != m_uploadedHeight) {
        std::fprintf(stderr, "ERROR: OpenCL processor is not prepared for this image!\n");
        return false;
    }

    const cl_uint width = destination->width;
    const cl_uint height = destination->height;
    const float shift = preset->getExposure();
    cl_int err = CL_SUCCESS;
    // The indexes and sizes follow the kernel's parameter list. CL_SUCCESS is 0, so combining the
    // results with OR leaves err non-zero if any call failed.
    err |= clSetKernelArg(kernel, 0, sizeof(cl_mem), &inputBuffers[0]);
    err |= clSetKernelArg(kernel, 1, sizeof(cl_mem), &outputBuffers[0]);
    err |= clSetKernelArg(kernel, 2, sizeof(cl_uint), &width);
    err |= clSetKernelArg(kernel, 3, sizeof(cl_uint), &height);
    err |= clSetKernelArg(kernel, 4, sizeof(float), &shift);
    if (err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to set kernel arguments! %d\n", err);
        return false;
    }

    size_t workGroupSize = 0;
    err = clGetKernelWorkGroupInfo(
        kernel, device, CL_KERNEL_WORK_GROUP_SIZE, sizeof(workGroupSize), &workGroupSize, nullptr);
    if (err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to retrieve kernel work group info! %d\n", err);
        return false;
    }

    // Side of the largest square group the kernel allows: a limit of 256 gives 16, a limit of 200
    // gives 14 (196 items). The lower bound of 1 keeps the divisions below valid.
    const size_t side = std::max<size_t>(1, size_t(std::sqrt(double(workGroupSize))));
    const size_t local[2] = { side, side };
    // Each global size is rounded up to a multiple of the group side. With side 16, a 1000 x 750
    // image runs as 1008 x 752, and the kernel's bounds test skips the items outside the image.
    const size_t global[2] = { (width + side - 1) / side * side, (height + side - 1) / side * side };
    err = clEnqueueNDRangeKernel(commandQueue, kernel, 2, nullptr, global, local, 0, nullptr, nullptr);
    if (err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to execute kernel with code: %d!\n", err);
        return false;
    }

    clFinish(commandQueue);
    // The blocking read completes L before the conversion uses it. The input buffer keeps the
    // uploaded values, so repeated runs do not add up: L 50 becomes 60 with exposure 10, and a
    // second run with 20 gives 70, not 80.
    err = clEnqueueReadBuffer(commandQueue, outputBuffers[0], CL_TRUE, 0,
        size_t(width) * height * sizeof(float), destination->L, 0, nullptr, nullptr);
    if (err != CL_SUCCESS) {
        std::fprintf(stderr, "ERROR: Failed to read output array! %d\n", err);
        return false;
    }
    // The kernel changed only L; a and b are still the destination's own planes, and RGB is
    // rebuilt from all three.
    return convertLabToRgb();
}

} // namespace GLMCPP
