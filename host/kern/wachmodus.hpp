#pragma once
// Keeping the PC awake while the station takes orders.
namespace kellvio {

// Main thread only; never blocks. A desktop that refuses is not an error: the station goes on.
class Wachmodus {
public:
    virtual ~Wachmodus() = default;
    // Keeps the system (and with bildschirm also the display) awake, replacing the last request.
    virtual void setzen(bool bildschirm) = 0;
};

}  // namespace kellvio
