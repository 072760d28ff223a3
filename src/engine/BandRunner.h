#pragma once

#include <cstddef>
#include <functional>

namespace GLMCPP {

// Runs the independent bands of one operation (runs of rows, blocks or pixels) on the
// calling thread together with the engine's shared helper threads. The helpers, one fewer
// than the processor count, start on first use. A caller never waits for a helper to be
// free: it works through the bands itself, and helpers take some of them while processors
// are free, so a large photo finishes sooner while smaller ones beside it still run at full
// speed.
//
// Photo work and helpers share one count of the processors: every thread inside an
// outermost Scope counts as running, except while it waits for its bands, and a helper
// works on bands only while fewer threads run than there are processors. Photos side by
// side thus keep the processors to themselves; once they thin out at the end of a batch,
// or while a run waits (for the memory budget, outside its Scope), the helpers fill the
// free processors with the bands of the photos still running.
//
// Bands are used only where a thread allows it (see Scope), so the engine's own
// one-thread measurements and every other caller keep running on their own thread.
class BandRunner {
public:
    // While alive, operations that the calling thread starts may split into bands.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_previous;
        bool m_counted;
    };

    // True when the calling thread allows bands and there are helpers to run them.
    static bool isAllowed();

    // Whether a processor is free for a helper right now: fewer threads run than there are
    // processors. Operations whose bands cost extra work (rows streamed around each band)
    // run as one band when none is.
    static bool isProcessorFree();

    // How many bands run makes of count items with at least minBand in each: 1 when the
    // calling thread does not allow bands or count is too short for two.
    static size_t bandCount(size_t count, size_t minBand);

    // Calls body(begin, end) for consecutive bands that cover [0, count), each but the
    // last at least minBand long, and returns when all are done. Without an allowing Scope, or when
    // count is too short for two bands, body(0, count) runs on the calling thread.
    // Bands run in any order and at the same time: body writes only what its band owns.
    static void run(size_t count, size_t minBand, const std::function<void(size_t, size_t)>& body);
};

} // namespace GLMCPP
