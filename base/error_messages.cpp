/*
 * Turns an error number into its fixed English text by searching a constant table, with one
 * fallback text for numbers that have no row.
 */
#include "base/error_messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
// The array size must match the row count: a row too many fails to compile, while a size too large
// adds rows of number 0 with empty text, which a lookup of 0 would then find.
constexpr std::array<std::pair<int, std::string_view>, 43> errorMessages{{
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};
}  // namespace

std::string_view errorMessage(ErrorNumber number) {
  // A linear search, so row order is free; with a duplicate number the first row wins.
  const auto* entry = std::find_if(errorMessages.begin(), errorMessages.end(),
                                   [&](const auto& e) { return e.first == number.value; });
  // Number 11 gives "Division by zero"; 8 has no row and gives the fallback. Both are views of
  // string literals, so the result stays valid for the whole run.
  return entry == errorMessages.end() ? "Unprintable error" : entry->second;
}
