// Conversion of head angles to the simulator's degrees.
#ifndef NODAIR_SIM_DEGREES_H
#define NODAIR_SIM_DEGREES_H

// Radians to degrees in [-180, 180], in single precision. A NaN passes
// through; an infinite degree value gives NaN, and a finite one too large
// for a step of 360 to change it is reduced with fmod in double precision.
float ToSimDegrees(float radians);

#endif
