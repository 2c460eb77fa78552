// Floating-point functions of the DOS runtime, on the x87 coprocessor (which the
// programs that use them need). sqrt is correctly rounded; sin, cos, tan, atan2 and pow
// are computed in the coprocessor's 64-bit precision and rounded once to double.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

double sqrt(double x);
double sin(double x);
double cos(double x);
double tan(double x);
double atan2(double y, double x);
double pow(double x, double y);
double fabs(double x);

#ifdef __cplusplus
}
#endif

#define HUGE_VAL (__builtin_huge_val())
#define INFINITY (__builtin_inff())
#define NAN (__builtin_nanf(""))
