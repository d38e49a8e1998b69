#pragma once
// What a dialog stage tells the run frame.

enum class StageResult { goOn, quit };
