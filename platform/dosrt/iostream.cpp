// The standard streams of the DOS runtime: constant-initialised (no constructor
// runs before main), without a buffer until the program installs one.
#include <iostream>

namespace std {

constinit istream cin;
constinit ostream cout;

}  // namespace std
