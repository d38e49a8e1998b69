#pragma once
// The fixed message text of every error number.

#include <string_view>

#include "base/run_error.h"

/// The message of `number`, or "Unprintable error" for a number without a text.
std::string_view errorMessage(ErrorNumber number);
