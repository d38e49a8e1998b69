#pragma once
// The second read of the source: every line classified, cleaned, laid out, echoed and written.

#include "base/quantity.h"

struct PassSettings;
class Console;
struct Devices;

/// Runs the cleaning pass, `minimumIndent` dropped from every line and its text put at
/// `leftMargin`; returns true when the operator aborted with Esc. Leaves the files open for
/// the run frame to close.
bool runCleaningPass(Console& console, Devices& devices, const PassSettings& settings,
                     Columns minimumIndent, LineColumn leftMargin);
