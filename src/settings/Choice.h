#pragma once

#include <QString>

// One row of a picker: what it shows (translated, plain text) and the value it stands for.
template <typename T> struct Choice {
    QString label;
    T value;

    bool operator==(const Choice &) const = default;
};
