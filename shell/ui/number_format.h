// Numbers as composite formatting writes them (docs/presentation.md lists the forms): the standard format
// letters F, N, D, X, E, P, G and R, each with an optional precision of up to two digits, and custom
// digit patterns such as "0.00", "#,##0" or "0.0E+00" with up to three sections (positive; negative;
// zero). The culture is the invariant one: "." before decimals, "," between groups of three digits, and
// percent as "12.50 %".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An empty format is the general one. Each throws std::invalid_argument, naming the format, for a
// letter that is no standard format, a precision above 99, D or X of a number that is not whole, and a
// custom pattern whose quote is never closed.
std::string FormatInteger(std::int64_t value, std::string_view format);
std::string FormatReal(double value, std::string_view format);
