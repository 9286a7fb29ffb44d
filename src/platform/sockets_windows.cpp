#include "platform/sockets.h"

#include <winsock2.h>

namespace raffle::platform {

int waitForSocket(std::intptr_t socket, short events, int milliseconds)
{
    // libpq's socket is a Winsock SOCKET; WSAPoll is poll for it.
    const short asked = short(((events & socketReadable) ? POLLIN : 0) | ((events & socketWritable) ? POLLOUT : 0));
    WSAPOLLFD watched{static_cast<SOCKET>(socket), asked, 0};
    const int ready = ::WSAPoll(&watched, 1, milliseconds);
    if (ready > 0)
        return 1;
    return ready < 0 ? -1 : 0;
}

} // namespace raffle::platform
