#pragma once
// The run frame: title screen, dialog, naming, confirmation, processing and the normal end.

class Console;
struct Devices;
class FailureTrap;
struct RunSettings;

/// Runs the stages of one run in their fixed order, as `settings` say, and returns at the
/// normal end, with the screen cleared in colour 7. Errors leave as RunError (after the trap
/// routine when it was armed), a break as BreakRequest.
void runFrame(Console& console, Devices& devices, FailureTrap& trap, const RunSettings& settings);
