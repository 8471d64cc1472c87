// The magnetometer's hard iron (sphere fit), soft iron (ellipsoid fit, when
// the readings cover enough directions), field strength and dip.
#ifndef RIG_MAG_SETUP_H
#define RIG_MAG_SETUP_H

#include <vector>

#include "csv_io.h"
#include "field_fit.h"

namespace rig {

struct MagSetup {
    FieldFit sphere, ellipsoid;
    // The readings' smallest standard deviation along a principal direction,
    // against the sphere's radius: 0.58 for the whole sphere, 0 for one circle.
    double spread = 0.0;
    double coverage = 0.0;   // direction_coverage() around the sphere's centre
    bool hard_iron = false;  // the sphere is trusted
    bool soft_iron = false;  // the ellipsoid is used
    FieldFit none;           // no correction
    const FieldFit& used() const { return soft_iron ? ellipsoid : hard_iron ? sphere : none; }
};

// The sphere is trusted when the readings spread this far (above) and stay
// within this share of the radius (RMS); a sphere fitted to a small cap of
// directions has neither.
constexpr double kMinHardIronSpread = 0.1;
constexpr double kMaxFitRms = 0.1;
// The ellipsoid needs directions this well spread (1/3 is the whole sphere).
constexpr double kMinSoftIronCoverage = 0.12;

MagSetup fit_magnetometer(const std::vector<LogRow>& rows);

// Field strength and dip over near-still rows: the median of |corrected|
// and of the angle of the corrected field below the horizontal (degrees,
// positive downward), with signs taking each sensor into the library's axes.
struct FieldGeometry {
    double strength = 0.0;
    double dip_deg = 0.0;
    double dip_spread_deg = 0.0;  // half the range of the middle half of the dips
    std::size_t rows = 0;
};
FieldGeometry field_geometry(const std::vector<LogRow>& rows, const FieldFit& fit, const Vec3& acc_signs,
                             const Vec3& mag_signs, const Vec3& gyro_zero_dps);

}  // namespace rig

#endif
