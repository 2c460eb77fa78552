// functab: a table of y = sqrt(cos(x^3) / (x^2 - 0.02)) over an interval, in equal steps.
#include <cmath>

#include "common/console.h"

using namespace exercises;

namespace {

float k;  // the interval's lower bound
float l;  // the interval's upper bound
float m;  // the number of subintervals, not necessarily whole
float n;  // the step
float x;  // the current point
float y;  // the function's value there

// One answer into v; false at end of input. An answer that is not a number
// leaves v as it was and is dropped with the rest of its line, so that the next
// question reads a fresh answer instead of meeting it again.
bool ask(float& v)
{
    const int result = read_float(v);
    if (result == 0) drop_line();
    return result >= 0;
}

bool ask_interval()
{
    print("\n Adja meg az intervallum alsó határát!");
    if (!ask(k)) return false;
    print("\n Adja meg az intervallum felső határát!");
    if (!ask(l)) return false;
    while (k >= l) {
        print(
            "\n A felső határ nem lehet kisebb mint az alsó határ, ez így nem jó! Adja meg mégegyszer, de figyeljen "
            "oda!");
        if (!ask(l)) return false;
    }
    print("\n Adja meg az osztásközt!");
    if (!ask(m)) return false;
    while (m <= 0) {
        print("\n Az osztásközök száma nem lehet negatív szám, vagy 0! Adja meg újból, de helyesen ám!");
        if (!ask(m)) return false;
    }
    return true;
}

void print_row()
{
    print("x:%f", x);
    const double quotient = std::cos(std::pow(double{x}, 3)) / (std::pow(double{x}, 2) - 0.02);
    // A point whose cube has no cosine (an infinite x) gives no quotient either.
    if (double{x} * x == 0.02 || quotient < 0 || std::isnan(quotient)) {
        print("\tY: Nem értelmezhető!\n");
        return;
    }
    y = static_cast<float>(std::sqrt(quotient));
    print("\tY: %f\n", y);
}

void print_table()
{
    n = static_cast<float>((double{l} - k) / m);
    x = k;
    while (x < l) {
        print_row();
        const auto next = static_cast<float>(double{x} + n);
        if (next == x) break;  // the step is too small to move x any further
        x = next;
    }
}

}  // namespace

int main()
{
    clear_screen();
    if (ask_interval()) print_table();
    wait_key();
    return 0;
}
