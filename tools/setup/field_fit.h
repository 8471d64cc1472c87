// Fits of a sensor's readings of a constant-length vector (the earth's
// field, gravity) seen in many attitudes: a sphere (offset only), an
// ellipsoid with axes along the sensor's (offset and a scale per axis) and a
// general ellipsoid (offset and a symmetric correction matrix).
#ifndef RIG_FIELD_FIT_H
#define RIG_FIELD_FIT_H

#include <vector>

#include "rotation.h"

namespace rig {

// corrected = correction * (reading - centre), of length `radius` on the fit.
struct FieldFit {
    bool ok = false;
    Vec3 centre;          // sensor units
    Mat3 correction;      // identity for the sphere; diagonal for the axis fit
    double radius = 0.0;  // sensor units
    double rms = 0.0;     // RMS of |corrected| - radius, sensor units
};

FieldFit fit_sphere(const std::vector<Vec3>& readings);
// The correction's diagonal holds radius / semi-axis; not ok if any
// semi-axis is not real.
FieldFit fit_axis_ellipsoid(const std::vector<Vec3>& readings);
// The correction is symmetric with determinant 1, so radius is the
// geometric mean of the semi-axes; not ok if the quadric is no ellipsoid.
FieldFit fit_ellipsoid(const std::vector<Vec3>& readings);

Vec3 apply_fit(const FieldFit& fit, const Vec3& reading);

// How evenly the directions of reading - centre cover the sphere: the
// smallest eigenvalue of their mean outer product, 1/3 for the whole
// sphere, 0 when they lie on one great circle.
double direction_coverage(const std::vector<Vec3>& readings, const Vec3& centre);

// The smallest, over the three axes, of max - min of that axis's component
// of the unit directions: 2 when every axis is seen pointing both ways.
double axis_span(const std::vector<Vec3>& readings, const Vec3& centre);

}  // namespace rig

#endif
