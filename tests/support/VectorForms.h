#pragma once

// The vector loops' forms a test runs in: the baseline one and, where the processor has
// them, the AVX2 one and the 512-bit one. A VectorForm chooses one for its scope and gives
// the processor's own form back when the scope ends, also when an assertion leaves the
// test early.
#include "platform/vdsp/VectorOps.h"

#include <string>
#include <vector>

namespace fixtures {

enum class Form { Baseline, Avx2, Avx512 };

inline std::vector<Form> vectorForms()
{
    std::vector<Form> forms = { Form::Baseline };
#ifdef GLM_VEC_AVX2
    if (__builtin_cpu_supports("avx2"))
        forms.push_back(Form::Avx2);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq"))
        forms.push_back(Form::Avx512);
#endif
    return forms;
}

// The form's name for a test's messages, with a space before it; none for the baseline.
inline std::string formName(Form form)
{
    switch (form) {
    case Form::Baseline:
        return "";
    case Form::Avx2:
        return " (AVX2)";
    case Form::Avx512:
        return " (AVX-512)";
    }
    return "";
}

class VectorForm {
public:
    explicit VectorForm(Form form)
    {
#ifdef GLM_VEC_AVX2
        vdsp::detail::useAvx2 = form != Form::Baseline;
        vdsp::detail::useAvx512 = form == Form::Avx512;
#else
        (void)form;
#endif
    }
    ~VectorForm()
    {
#ifdef GLM_VEC_AVX2
        vdsp::detail::useAvx2 = m_cpuAvx2;
        vdsp::detail::useAvx512 = m_cpuAvx512;
#endif
    }
    VectorForm(const VectorForm&) = delete;
    VectorForm& operator=(const VectorForm&) = delete;

private:
#ifdef GLM_VEC_AVX2
    bool m_cpuAvx2 = vdsp::detail::useAvx2;
    bool m_cpuAvx512 = vdsp::detail::useAvx512;
#endif
};

} // namespace fixtures
