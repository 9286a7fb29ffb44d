#pragma once

#include <cstdint>

// Waiting on a socket a library opened (libpq's): poll on Linux, WSAPoll for Winsock's
// SOCKET on Windows.
namespace raffle::platform {

inline constexpr short socketReadable = 1;
inline constexpr short socketWritable = 2;

// Waits at most `milliseconds` until the socket is readable or writable, as `events`
// (socketReadable, socketWritable or both) asks: 1 when it is, 0 when the time ran out or a
// signal ended the wait early, -1 when the wait failed.
int waitForSocket(std::intptr_t socket, short events, int milliseconds);

} // namespace raffle::platform
