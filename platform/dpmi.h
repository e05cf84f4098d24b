// The DPMI records as the machine spells them: the very types a program hands
// the platform (korvel/platform_records.h), under the machine's namespace, so
// that nothing converts between two spellings of one layout.
#pragma once
#include "platform/include/korvel/platform_records.h"

namespace pc {

using korvel::platform::CallbackRoutine;
using korvel::platform::FarPtr;
using korvel::platform::InterruptRoutine;
using korvel::platform::RealModeRegs;
using korvel::platform::RealPtr;

} // namespace pc
