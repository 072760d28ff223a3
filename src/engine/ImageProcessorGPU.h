#pragma once

#include "engine/ImageProcessorSIMD.h"

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>
#include <string>

namespace GLMCPP {

// Processor of kind 2: runs the exposure shift of the lightness plane as an
// OpenCL kernel. Use: setUpOpenCL, uploadLabPlanes, process; every OpenCL
// object it made is released when it is deleted.
class ImageProcessorGPU : public ImageProcessorSIMD {
public:
    ImageProcessorGPU() = default;
    ~ImageProcessorGPU() override;
    ImageProcessorGPU(const ImageProcessorGPU&) = delete;
    ImageProcessorGPU& operator=(const ImageProcessorGPU&) = delete;

    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue commandQueue = nullptr;
    cl_kernel kernel = nullptr;
    cl_mem inputBuffers[3] = {};
    cl_mem outputBuffers[3] = {};

    int processorType() const override;
    // Shifts L by the preset's exposure on the device (upper bound 100) and rebuilds RGB;
    // false with an error line when the device run fails.
    bool process() override;

    // Finds the device (a GPU first, else the type named by GLIMMORA_OPENCL_DEVICE: cpu, gpu
    // or all), makes the context and queue and builds the kernel; false with an error line.
    bool setUpOpenCL();
    // Copies the destination's L, a and b planes into device buffers; false with an error line.
    bool uploadLabPlanes();

    // The whole build log of a program on a device.
    static std::string programBuildLog(cl_program program, cl_device_id device);

private:
    void releaseBuffers();
    void releaseOpenCL();

    cl_program m_program = nullptr;
    // Size of the record whose planes are in the buffers; process refuses any other.
    uint32_t m_uploadedWidth = 0;
    uint32_t m_uploadedHeight = 0;
};

} // namespace GLMCPP
