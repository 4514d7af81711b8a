// Comparisons as plain functions, for the script instruction tables that take
// them as template arguments.
#pragma once

namespace cmp {

template <class T>
bool Eq(T a, T b) {
    return a == b;
}
template <class T>
bool Ne(T a, T b) {
    return a != b;
}
template <class T>
bool Lt(T a, T b) {
    return a < b;
}
template <class T>
bool Le(T a, T b) {
    return a <= b;
}
template <class T>
bool Gt(T a, T b) {
    return a > b;
}
template <class T>
bool Ge(T a, T b) {
    return a >= b;
}

}  // namespace cmp
