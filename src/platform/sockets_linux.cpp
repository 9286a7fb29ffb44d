/*
 * Waits on one descriptor with poll, translating the event bits on the way in.
 */
#include "platform/sockets.h"

#include <poll.h>

#include <cerrno>

namespace raffle::platform {

int waitForSocket(std::intptr_t socket, short events, int milliseconds)
{
    const short asked = short(((events & socketReadable) ? POLLIN : 0) | ((events & socketWritable) ? POLLOUT : 0));
    pollfd watched{static_cast<int>(socket), asked, 0};
    const int ready = ::poll(&watched, 1, milliseconds);
    // An error or hang-up also counts as ready, since poll reports them unasked.
    if (ready > 0)
        return 1;
    return ready < 0 && errno != EINTR ? -1 : 0;
}

} // namespace raffle::platform
