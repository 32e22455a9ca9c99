/*
 * Scales the elapsed time by steps left over steps done: 30 seconds for 100 of 400 gives 90
 * seconds.
 */
#include "RemainingTimeEstimate.h"

#include "DMedia.h"

std::string RemainingTimeEstimate::text(uint64_t done) const
{
    if (done == 0)
        return DMedia::getTimeFormStringForInterval(0);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return DMedia::getTimeFormStringForInterval((double(expected_) - double(done)) * elapsed / double(done));
}
