#pragma once
// The one-line summary of a tandem spectrum from its tagged extra fields ("$:NN" and the
// value): the spectrum type, "; P " and the precursor m/z, then "; CE " and the collision
// energy (a first-stage spectrum, type "ms1", gives "; CV " and its in-source voltage
// instead). The energy loses any text before its number ("HCD 35" shows as "35").
// Used by the MS/MS window for a tree leaf and by the library builder for the tree text.

#include <string>
#include <vector>

std::string MsmsSummaryOfFields(const std::vector<std::string>& fields);
