/*
 * Picks the estimator by config.filter; a value other than orvoahrs ends at OrvoEstimator, so the
 * caller gets an object, not null.
 */
#include "estimator.h"

#include "ahrs_estimator.h"
#include "orvo_estimator.h"

namespace orvocall {

std::unique_ptr<Estimator> make_estimator(const CallerConfig& config) {
    switch (config.filter) {
    case Filter::orvoahrs:
        return std::make_unique<OrvoAhrsEstimator>(config);
    case Filter::orvomath:
        break;
    }
    return std::make_unique<OrvoEstimator>(config);
}

}  // namespace orvocall
