// The x87's functions that the graphics layer's rasteriser uses, on doubles
// (a 387 or later coprocessor, or DOSBox's).
#pragma once

inline double atan2(double y, double x)
{
    double angle;
    asm("fpatan" : "=t"(angle) : "0"(x), "u"(y) : "st(1)");
    return angle;
}

inline double sin(double x)
{
    double s;
    asm("fsin" : "=t"(s) : "0"(x));
    return s;
}

inline double cos(double x)
{
    double c;
    asm("fcos" : "=t"(c) : "0"(x));
    return c;
}
