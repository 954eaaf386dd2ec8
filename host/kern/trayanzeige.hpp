#pragma once
// The tray icon as the commands see it: an image by status and a short text beside it.
#include <string_view>

namespace kellvio {

// Main thread only; does nothing while there is no tray icon.
class Trayanzeige {
public:
    virtual ~Trayanzeige() = default;
    // "getrennt" and "neu" have their own image, every other status shows the normal one.
    virtual void statusSetzen(std::string_view status, std::string_view text) = 0;
};

}  // namespace kellvio
