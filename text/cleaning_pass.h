#pragma once
// The second read of the source: every line classified, cleaned, laid out, echoed and written.

#include <cstdint>

struct PassSettings;
class Console;
struct Devices;

/// Runs the cleaning pass; returns true when the operator aborted with Esc. Leaves the files
/// open for the run frame to close.
bool runCleaningPass(Console& console, Devices& devices, const PassSettings& settings,
                     std::int16_t minimumIndent, std::int16_t leftMargin);
