#pragma once
// Keep-awake with SetThreadExecutionState. Windows ties a continuous request to the thread that
// made it and ends it with that thread, so this is called on the main thread only, which lives
// as long as the program.
#include "wachmodus.hpp"

namespace kellvio::windows {

class WindowsWachmodus final : public Wachmodus {
public:
    // System always; display as well when `bildschirm` is set. Replaces the thread's last request.
    void setzen(bool bildschirm) override;
};

}  // namespace kellvio::windows
