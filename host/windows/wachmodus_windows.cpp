#include "wachmodus_windows.hpp"

#include <windows.h>

namespace kellvio::windows {

void WindowsWachmodus::setzen(bool bildschirm) {
    // 0x80000001 or 0x80000003. The call only fails for invalid flags, and these are valid.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | (bildschirm ? ES_DISPLAY_REQUIRED : 0));
}

}  // namespace kellvio::windows
