#pragma once

// The vector loops' forms a test runs in: the baseline one and, where the processor has it,
// the AVX2 one. A VectorForm chooses one for its scope and gives the processor's own form
// back when the scope ends, also when an assertion leaves the test early.
#include "platform/vdsp/VectorOps.h"

#include <vector>

namespace fixtures {

inline std::vector<bool> vectorForms()
{
    std::vector<bool> forms = { false };
#ifdef GLM_VEC_AVX2
    if (__builtin_cpu_supports("avx2"))
        forms.push_back(true);
#endif
    return forms;
}

class VectorForm {
public:
    explicit VectorForm(bool avx2)
    {
#ifdef GLM_VEC_AVX2
        vdsp::detail::useAvx2 = avx2;
#else
        (void)avx2;
#endif
    }
    ~VectorForm()
    {
#ifdef GLM_VEC_AVX2
        vdsp::detail::useAvx2 = m_cpuForm;
#endif
    }
    VectorForm(const VectorForm&) = delete;
    VectorForm& operator=(const VectorForm&) = delete;

private:
#ifdef GLM_VEC_AVX2
    bool m_cpuForm = vdsp::detail::useAvx2;
#endif
};

} // namespace fixtures
