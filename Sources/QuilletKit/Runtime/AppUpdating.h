#pragma once

#include "Corvane/AppUpdating.h"

namespace QuilletKit {

// The updater interface belongs to the inspector kit, below both; the runtime knows it under its own names.
using Corvane::AppUpdaterDelegate;
using Corvane::AppUpdating;
using Corvane::AvailableUpdate;

} // namespace QuilletKit
