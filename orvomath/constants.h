// Library constants, used as these exact double values.
#ifndef ORVOMATH_CONSTANTS_H
#define ORVOMATH_CONSTANTS_H

namespace orvo {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
constexpr double kHalfPi = 1.570796326794895;
constexpr double kDegToRad = 0.017453292519943278;

constexpr int kHistoryLength = 28;
constexpr int kAxisHistoryLength = 10;
constexpr double kOneOver196 = 0.00510204081632653;

}  // namespace orvo

#endif
