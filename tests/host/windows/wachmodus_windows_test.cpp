// Keep-awake: the request Windows holds for this thread after each call. SetThreadExecutionState
// answers with the thread's previous request, which shows what the adapter asked for.
#include <windows.h>

#include <gtest/gtest.h>

#include "wachmodus_windows.hpp"

namespace kellvio::windows {
namespace {

EXECUTION_STATE anfrageDesFadens() {
    // Reads by setting; the same request is set straight back.
    const EXECUTION_STATE vorher = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(vorher);
    return vorher;
}

TEST(WachmodusUnterWindows, bildschirmAnUndWiederAusLaesstDasSystemImmerWach) {
    WindowsWachmodus wachmodus;
    wachmodus.setzen(true);
    EXPECT_EQ(anfrageDesFadens(), 0x80000003UL);
    wachmodus.setzen(false);
    EXPECT_EQ(anfrageDesFadens(), 0x80000001UL) << "the display may sleep again, the system still not";
    SetThreadExecutionState(ES_CONTINUOUS);
}

}  // namespace
}  // namespace kellvio::windows
