// Logging state: the threshold and the sink. Part of the platform context.
#pragma once

#include "stage/log.h"

namespace stage::detail {

struct LogState {
    LogLevel threshold = LogLevel::Notice;
    LogSink sink; // empty: the console
};

} // namespace stage::detail
