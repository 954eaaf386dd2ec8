#pragma once
// libcurl's process-wide start, shared by every part of the core and the adapters that use curl.
namespace kellvio {

// curl_global_init is not safe to race with the first easy handle of another thread: the first
// call runs it, once for the whole process, and its cleanup at exit is tied to a static object.
// False when it failed; no easy handle may be made then.
bool curlBereit();

}  // namespace kellvio
