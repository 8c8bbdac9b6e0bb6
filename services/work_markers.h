#pragma once
// The markers that analysis code keeps in its own work arrays.  They never
// appear in a data file; before results are shown, printed or saved they are
// turned into the file's missing-data pattern.  Each is a 32-bit value and is
// compared in single precision; the 64-bit copy is the widened float, which is
// not the double nearest to the decimal text.
namespace qex {

// A statistic that could not be computed (a correlation, a chi-square, an F
// probability).
inline constexpr float CORRELATION_MISSING = -8.88E-36f;
// A table cell that is to be left empty.
inline constexpr float VALUE_NOT_SHOWN = -9.99E-36f;
// A coordinate without a value in the k-means and distance code.
inline constexpr float MARKER_MISSING_COORDINATE = 99999.0f;

// Not NaN patterns, so the plain conversion is the exact widening.
inline constexpr double CORRELATION_MISSING_WIDE = static_cast<double>(CORRELATION_MISSING);

}  // namespace qex
