#pragma once
// The system's socket headers for the tests' loopback stand-ins, which call the socket API
// directly: Winsock 2 on Windows (before anything else pulls in <windows.h>), POSIX elsewhere.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
