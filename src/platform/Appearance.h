#pragma once

// The light or dark look of a window.
enum class Appearance { Light, Dark };
